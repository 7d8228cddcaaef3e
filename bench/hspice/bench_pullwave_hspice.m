% pullwave on a generated HSPICE post-format file of 256 MiB (three sweeps of
% 3,727,701 rows of six signals, one sweep parameter), beside its floor
% (read_floor: the file read into fresh huge-page memory) and its peer,
% Octave's own fastest way to get the same file's values: one fread that
% takes 2048 floats and skips the 20 bytes of block framing after each.
% Wall time, CPU time and page faults, best of 5, all in the same run.
% Target: pullwave within 0.5x of the fread.
% Also shown: Octave's zeros() of the result's six matrices (result_memory),
% the least a load of these values into Octave can cost.
1;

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

runs = 5;
floor = best_figures (@() read_floor (path), runs);
fr = best_figures (@() fread_values (path, data_at), runs);
plain = best_figures (@() fread_everything (path), runs);
mex = best_figures (@() pullwave (path), runs);
held = best_figures (@() result_memory (rows_per_sweep, sweeps, cols), runs);
delete (path);

print_figures ("floor: read into huge-page memory", floor, floor);
print_figures ("pullwave", mex, floor);
print_figures ("Octave fread (2048*float32, skip 20)", fr, floor);
print_figures ("Octave fread of the whole file", plain, floor);
print_figures ("Octave zeros of the result matrices", held, floor);
printf ("ratio pullwave / fread of the values: %.2f (target: at most 0.5)\n", mex.wall / fr.wall);
printf ("ratio zeros of the result / fread of the values: %.2f\n", held.wall / fr.wall);
