% pullwave on a generated HSPICE post-format file of 256 MiB (three sweeps of
% 3,727,701 rows of six signals, one sweep parameter), against Octave's own
% fastest way to get the same file's values: one fread that takes 2048 floats
% and skips the 20 bytes of block framing after each. The reader reads the
% values twice (a counting pass, then the reading pass), so the target is
% pullwave within 2.5x of the fread.
1;

function t = best_time (fn, runs)
  t = Inf;
  for i = 1:runs
    tic;
    r = fn ();
    t = min (t, toc);
    clear r;
  end
end

function words = le_words (v)
  words = typecast (int32 (v), "uint8");
end

% Each sweep holds its parameter, its rows and its end mark: 6 r + 2 values,
% a whole number of 2048-value blocks for r = 341 + 1024 k.
cols = 6;
rows_per_sweep = 341 + 1024 * 3640;
sweeps = 3;
per_sweep = cols * rows_per_sweep + 2;
assert (mod (per_sweep, 2048) == 0);
blocks_per_sweep = per_sweep / 2048;

folder = getenv ("VORTAN_BENCH_TMP");
if (isempty (folder))
  folder = tempdir ();
end
path = fullfile (folder, "bench_pullwave_hspice.tr0");

text = pullwave_hs_header ({"1", "1", "1", "1", "8", "15"}, ...
                           {"TIME", "v(a)", "v(b)", "v(c)", "i(d)", "i(e)"}, ...
                           "sweep_names", {"temp"});
fid = fopen (path, "w");
fwrite (fid, [le_words([4, 112, 4, numel(text)]), uint8(text), le_words(numel (text))], "uint8");
framing_head = le_words ([4, 128, 4, 8192])';
framing_tail = le_words (8192)';
for s = 1:sweeps
  values = single ([25 * s; reshape(rand (cols, rows_per_sweep), [], 1); 1e30]);
  bytes = reshape (typecast (values, "uint8"), 8192, blocks_per_sweep);
  clear values;
  fwrite (fid, [repmat(framing_head, 1, blocks_per_sweep); bytes; ...
                repmat(framing_tail, 1, blocks_per_sweep)], "uint8");
  clear bytes;
end
fclose (fid);
info = dir (path);
data_at = 16 + numel (text) + 4 + 16;
printf ("file: %.1f MiB, %d sweeps of %d rows x %d values\n", info.bytes / 2^20, sweeps, ...
        rows_per_sweep, cols);

% For reference: the whole file as floats in one read, framing and header
% bytes included (not the values alone, but the least work fread can do).
function v = fread_everything (path)
  fid = fopen (path, "r");
  v = fread (fid, Inf, "float32");
  fclose (fid);
end

function v = fread_values (path, data_at)
  fid = fopen (path, "r");
  fseek (fid, data_at, SEEK_SET);
  v = fread (fid, Inf, "2048*float32", 20);
  fclose (fid);
end

% Both agree before anything is timed.
x = pullwave (path);
v = fread_values (path, data_at);
for s = 1:sweeps
  first = (s - 1) * per_sweep + 1;
  assert (isequal (x(7).data(s), v(first)));
  table = reshape (v(first + 1:first + per_sweep - 2), cols, rows_per_sweep)';
  assert (isequal (x(3).data(:, s), table(:, 3)));
  assert (isequal (x(6).data(:, s), table(:, 6)));
end
clear x v table;

t_fread = best_time (@() fread_values (path, data_at), 3);
t_plain = best_time (@() fread_everything (path), 3);
t_pullwave = best_time (@() pullwave (path), 3);
delete (path);

values = sweeps * per_sweep;
printf ("Octave fread (2048*float32, skip 20): %.3f s  (%.0f Mvalues/s)\n", t_fread, ...
        values / t_fread / 1e6);
printf ("pullwave:                             %.3f s  (%.0f Mvalues/s)\n", t_pullwave, ...
        values / t_pullwave / 1e6);
printf ("reference, fread of the whole file:    %.3f s  (%.0f Mvalues/s)\n", t_plain, ...
        values / t_plain / 1e6);
printf ("ratio pullwave / fread of the values: %.2f (target: at most 2.5)\n", t_pullwave / t_fread);
printf ("ratio pullwave / fread of the whole file: %.2f (reference)\n", t_pullwave / t_plain);
