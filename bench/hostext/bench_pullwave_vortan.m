% pullwave_vortan on a 9602 file of 256 MiB of values with 4 signals, against
% Octave's own fread of the same file's values in the same run.  Target:
% pullwave_vortan within 1.5x of fread.
1;

function write_big_file (path, names, stream)
  % The data blocks are written as the columns of one byte matrix (block
  % words, 16384 payload bytes, trailer), which a loop over 16384 blocks
  % would make slow; the stream fills whole blocks.
  write_blocks (path, block_file_blocks (names, [], 9602, "stream", []));
  nblk = numel (stream) / 2048;
  payload = reshape (typecast (stream, "uint8"), 16384, nblk);
  words = repmat (typecast (int32 ([8 128 8 16384]), "uint8")', 1, nblk);
  trailer = repmat (typecast (int32 (16384), "uint8")', 1, nblk);
  fid = fopen (path, "a");
  fwrite (fid, [words; payload; trailer], "uint8");
  fclose (fid);
end

function values = fread_values (path, header_bytes, nblk)
  % What a user writes in Octave: skip the header, then read 2048 doubles
  % and step over the 20 bytes of block framing, block after block.
  fid = fopen (path, "r");
  fseek (fid, header_bytes + 16, SEEK_SET);
  values = fread (fid, [2048, nblk], "2048*double", 20);
  fclose (fid);
end

function values = fread_bytes (path, header_bytes)
  % The quickest way Octave has: the whole file as bytes in one fread, the
  % block framing cut away by a reshape, the rest taken as doubles.
  fid = fopen (path, "r");
  bytes = fread (fid, Inf, "uint8=>uint8");
  fclose (fid);
  bytes = reshape (bytes(header_bytes+1:end), 16404, []);
  values = typecast (reshape (bytes(17:16400, :), [], 1), "double");
end

function columns = fread_columns (path, header_bytes, nblk, nsig)
  % The same, then one column per signal, as pullwave_vortan returns them.
  columns = reshape (fread_values (path, header_bytes, nblk), nsig, [])';
end

names = {"time", "v(out)", "v(in)", "i(vdd)"};
nsig = numel (names);
rows = 256 * 2^20 / 8 / nsig;
stream = reshape ([(0:rows-1) * 1e-12; randn(nsig - 1, rows)], 1, []);
dir = pwd ();
path = fullfile (dir, "bench_pullwave_vortan.tr0");
write_big_file (path, names, stream);
header_bytes = 20 + numel (block_header_text (names, 9602));
nblk = numel (stream) / 2048;
unwind_protect
  x = pullwave_vortan (path);
  v = fread_columns (path, header_bytes, nblk, nsig);
  for i = 1:nsig
    if (! isequal (x(i).data, v(:, i)) || ! isequal (x(i).data', stream(i:nsig:end)))
      error ("bench_pullwave_vortan: signal %d differs", i);
    end
  end
  clear x v;

  assert (isequal (fread_bytes (path, header_bytes), stream'));

  runs = 3;
  t_mex = best_time (@() pullwave_vortan_one (path), runs);
  t_fread = best_time (@() fread_values (path, header_bytes, nblk), runs);
  t_cols = best_time (@() fread_columns (path, header_bytes, nblk, nsig), runs);
  t_bytes = best_time (@() fread_bytes (path, header_bytes), runs);
  printf ("pullwave_vortan, 9602 file, %d signals x %d samples, %.0f MiB (best of %d, file cached)\n", ...
          nsig, rows, stat (path).size / 2^20, runs);
  printf ("  pullwave_vortan (MEX):              %8.1f ms\n", 1e3 * t_mex);
  printf ("  Octave fread of the values:         %8.1f ms\n", 1e3 * t_fread);
  printf ("  Octave fread + split into columns:  %8.1f ms\n", 1e3 * t_cols);
  printf ("  Octave fread as bytes + typecast:   %8.1f ms\n", 1e3 * t_bytes);
  printf ("  pullwave_vortan / fread: %.2fx (target: at most 1.5x); / fread + split: %.2fx;", ...
          t_mex / t_fread, t_mex / t_cols);
  printf (" / bytes + typecast: %.2fx\n", t_mex / t_bytes);
unwind_protect_cleanup
  delete (path);
end_unwind_protect
