% pullwave_vortan on a 9602 file of 256 MiB of values with 4 signals, beside
% its floor (read_floor: the file read into fresh huge-page memory) and its
% peer, Octave's own fread of the same file's values, in the same run, with
% wall time, CPU time and page faults.  Target: pullwave_vortan within 0.25x
% of fread.  Also shown: Octave's zeros() of the four result columns
% (result_memory), the least a load of these values into Octave can cost.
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

  runs = 5;
  floor = best_figures (@() read_floor (path), runs);
  mex = best_figures (@() pullwave_vortan_one (path), runs);
  fr = best_figures (@() fread_values (path, header_bytes, nblk), runs);
  cols = best_figures (@() fread_columns (path, header_bytes, nblk, nsig), runs);
  by = best_figures (@() fread_bytes (path, header_bytes), runs);
  held = best_figures (@() result_memory (rows, 1, nsig), runs);
  printf ("pullwave_vortan, 9602 file, %d signals x %d samples, %.0f MiB (best of %d, file cached)\n", ...
          nsig, rows, stat (path).size / 2^20, runs);
  print_figures ("floor: read into huge-page memory", floor, floor);
  print_figures ("pullwave_vortan (MEX)", mex, floor);
  print_figures ("Octave fread of the values", fr, floor);
  print_figures ("Octave fread + split into columns", cols, floor);
  print_figures ("Octave fread as bytes + typecast", by, floor);
  print_figures ("Octave zeros of the result columns", held, floor);
  printf ("  pullwave_vortan / fread: %.2fx (target: at most 0.25x); / fread + split: %.2fx;", ...
          mex.wall / fr.wall, mex.wall / cols.wall);
  printf (" / bytes + typecast: %.2fx\n", mex.wall / by.wall);
  printf ("  zeros of the result columns alone / fread: %.2fx\n", held.wall / fr.wall);
unwind_protect_cleanup
  delete (path);
end_unwind_protect
