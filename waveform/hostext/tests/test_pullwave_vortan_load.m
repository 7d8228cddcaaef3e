% pullwave_vortan on good files: the structure array, the names, the values
% exactly as the test wrote them, and a silent console.
1;

function x = load_quietly (path)
  [printed, message, x] = capture_call (@() pullwave_vortan (path));
  if (! isempty (message))
    error ("loading %s raised: %s", path, message);
  end
  if (! isempty (printed))
    error ("loading %s printed: \"%s\"", path, printed);
  end
end

function check_result (x, names, values, what)
  n = numel (names);
  if (! isstruct (x) || ! isequal (size (x), [n 1]))
    error ("%s: expected a %d x 1 structure array", what, n);
  end
  if (! isequal (sort (fieldnames (x)), {"data"; "name"}))
    error ("%s: fields are %s", what, strjoin (fieldnames (x)', ", "));
  end
  for i = 1:n
    if (! ischar (x(i).name) || ! strcmp (x(i).name, names{i}))
      error ("%s: signal %d is named \"%s\", expected \"%s\"", what, i, x(i).name, names{i});
    end
    d = x(i).data;
    if (! isa (d, "double") || ! isreal (d) || ! isequal (size (d), [rows(values) 1]))
      error ("%s: signal %d data is %s %dx%d", what, i, class (d), rows (d), columns (d));
    end
    % Exact: compared bit for bit, so a widened float must come out exactly.
    bad = find (typecast (d, "uint64") != typecast (double (values(:, i)), "uint64"), 1);
    if (! isempty (bad))
      error ("%s: %s(%d) = %.17g, expected %.17g", what, names{i}, bad, d(bad), values(bad, i));
    end
  end
end

dir = test_dir ("pullwave_vortan_load");
randn ("seed", 3);

% 9602: doubles as stored, full precision, across several data blocks.
values = [(0:2999)' * 1e-9, randn(3000, 2) * 1e3, pi * (1:3000)'];
names = {"time", "v(out)", "i(vdd)", "x1.x2.node"};
path = fullfile (dir, "doubles.tr0");
write_blocks (path, block_file_blocks (names, values, 9602));
check_result (load_quietly (path), {"time", "v(out)", "i(vdd)", "x1_x2_node"}, values, "9602");

% 9601: every float widened exactly, including values no double rounding
% would produce by accident.
values = single ([(0:4999)' / 3, randn(5000, 1) * 1e-30, randn(5000, 1) * 1e30]);
values(1:4, 2) = single ([realmin("single"), -0, Inf, 1 + eps("single")]);
path = fullfile (dir, "floats.tr0");
write_blocks (path, block_file_blocks ({"t", "a", "b"}, values, 9601));
check_result (load_quietly (path), {"t", "a", "b"}, values, "9601");

% Three signals, data blocks of 2048 and 101 values: T = 2149, 716 samples;
% the one value of the incomplete last row is ignored.
stream = randn (1, 2149);
path = fullfile (dir, "716.tr0");
blocks = block_file_blocks ({"time", "a", "b"}, [], 9602, "stream", stream);
assert (arrayfun (@(b) numel (b.payload), blocks(2:end)), [2048 101] * 8);
write_blocks (path, blocks);
check_result (load_quietly (path), {"time", "a", "b"}, reshape (stream(1:2148), 3, [])', "716 samples");

% The old layout: block words big-endian, values still little-endian. The
% load says so on the console and then reads the file as usual.
values = [(1:700)', randn(700, 1)];
path = fullfile (dir, "old.tr0");
write_blocks (path, block_file_blocks ({"time", "v.a"}, values, 9602), true);
[printed, message, x] = capture_call (@() pullwave_vortan (path));
assert (message, "");
assert (printed, "...reading in old version of Vortan simulation file...\n");
check_result (x, {"time", "v_a"}, values, "old layout");
% The next load of a current file does not repeat the line.
path = fullfile (dir, "current.tr0");
write_blocks (path, block_file_blocks ({"time", "v.a"}, values, 9601));
check_result (load_quietly (path), {"time", "v_a"}, single (values), "after old layout");

% The header text over three header blocks, cut inside a name; a header
% block between the data blocks is accepted too.
names = {"time", "xa.long_name", "v(n1)"};
at = strfind (block_header_text (names, 9602), "long_name");
values = randn (1500, 3);
blocks = block_file_blocks (names, values, 9602, "header_split", [at + 3, at + 5]);
assert ([blocks.type], [112 112 112 128 128 128]);
late = struct ("item", 4, "type", 112, "payload", uint8 ("  late  "), "trailer", 8);
path = fullfile (dir, "split.tr0");
write_blocks (path, [blocks(1:4), late, blocks(5:6)]);
check_result (load_quietly (path), {"time", "xa_long_name", "v(n1)"}, values, "split header");

% A run still being written: the file stops inside its last data block, and
% the values read so far count (whole rows only).
values = randn (1000, 3);
path = fullfile (dir, "cut.tr0");
write_blocks (path, block_file_blocks ({"time", "a", "b"}, values, 9602), false, 4 + 500);
% 2048 values in the first block, 7116 of the second's 7616 bytes: 889 more.
check_result (load_quietly (path), {"time", "a", "b"}, values(1:fix ((2048 + 889) / 3), :), ...
              "cut in a data block");
% ... or inside a block header, after whole data blocks: a copy of the last
% block is appended and all but its first 6 bytes cut off again.
values = randn (2048, 2);
blocks = block_file_blocks ({"time", "a"}, values, 9601);
path = fullfile (dir, "cut_header.tr0");
write_blocks (path, [blocks, blocks(end)], false, 20 + 8192 - 6);
check_result (load_quietly (path), {"time", "a"}, single (values), "cut in a block header");

% Fewer values than one row: every signal is there, with no samples.
path = fullfile (dir, "no_rows.tr0");
write_blocks (path, block_file_blocks ({"time", "a", "b"}, [], 9601, "stream", [1 2]));
x = load_quietly (path);
assert ({x.name}, {"time", "a", "b"});
assert (all (arrayfun (@(s) isequal (size (s.data), [0 1]) && isa (s.data, "double"), x)));

% The result columns are Octave's own; a zeros() of the user's on the path
% is not the one that makes them.
addpath (shadow_zeros (dir));
unwind_protect
  values = randn (300, 2);
  path = fullfile (dir, "shadowed.tr0");
  write_blocks (path, block_file_blocks ({"time", "a"}, values, 9602));
  check_result (load_quietly (path), {"time", "a"}, values, "zeros() shadowed");
unwind_protect_cleanup
  rmpath (fullfile (dir, "shadow"));
end_unwind_protect

printf ("pullwave_vortan load checks passed\n");
