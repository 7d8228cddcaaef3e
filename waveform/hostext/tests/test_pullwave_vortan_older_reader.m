% pullwave_vortan built with the older reader of the Octave build for 32-bit
% Windows (VORTAN_PULLWAVE_VORTAN_OLDER_READER): every block word is read
% big-endian and the file's first word is never looked at, so old-layout
% files load without the old-layout line, a current-layout file fails on its
% block type, and an empty file reads as a file without blocks. Everything
% else is as in the current build.
1;

function check_failure (path, printed_expected, what)
  [printed, message, x] = capture_call (@() pullwave_vortan (path));
  pullwave_check (printed, printed_expected, [what, ": console"]);
  pullwave_check (message, "pullwave_vortan: File not read", [what, ": host error"]);
  assert (isempty (x), "%s: a result came back", what);
end

% This build, under the name the users call.
dir = test_dir ("pullwave_vortan_older_reader");
use_build_as (getenv ("PULLWAVE_VORTAN_OLDER_MEX"), "pullwave_vortan", dir);

names = {"time", "x.out", "v"};
values = [(0:999)' / 8, randn(1000, 2)];

% Old layout, 32- and 64-bit samples: the same result as the current build,
% and no line about the old version.
for version = [9601 9602]
  what = sprintf ("old layout, %d", version);
  path = fullfile (dir, sprintf ("old_%d.tr0", version));
  write_blocks (path, block_file_blocks (names, values, version), true);
  [printed, message, x] = capture_call (@() pullwave_vortan (path));
  pullwave_check (printed, "", [what, ": console"]);
  pullwave_check (message, "", [what, ": host error"]);
  pullwave_check ({x.name}, {"time", "x_out", "v"}, [what, ": names"]);
  if (version == 9601)
    expected = double (single (values));
  else
    expected = values;
  end
  pullwave_check ([x.data], expected, [what, ": data"]);
end

% No first-word check: an old-layout file whose first item size is 5 loads.
blocks = block_file_blocks (names, values, 9602);
blocks(1).item = 5;
path = fullfile (dir, "item5.tr0");
write_blocks (path, blocks, true);
x = pullwave_vortan (path);
pullwave_check ([x.data], values, "first item size 5: data");

% The current layout: its first block's type word, read big-endian, is no
% block type at all.
path = fullfile (dir, "current.tr0");
write_blocks (path, block_file_blocks (names, values, 9602), false);
check_failure (path, "Error:  unrecognized data type segment\n", "current layout");

% An empty file, or one shorter than a block header: no blocks, so no header
% and no data.
fid = fopen (fullfile (dir, "empty.tr0"), "w");
fclose (fid);
check_failure (fullfile (dir, "empty.tr0"), "Error:  attempt to read file was unsuccessful\n", ...
               "empty file");
fid = fopen (fullfile (dir, "short.tr0"), "w");
fwrite (fid, uint8 ([0 0 0 4 0 0]));
fclose (fid);
check_failure (fullfile (dir, "short.tr0"), "Error:  attempt to read file was unsuccessful\n", ...
               "six bytes");

% Other failures give the texts of the current build.
bad = block_file_blocks (names, values, 9602);
bad(2).trailer = 0;
path = fullfile (dir, "trailer.tr0");
write_blocks (path, bad, true);
check_failure (path, "error in read_in_data:  buf_length not equal to buf_length_confirm\n", ...
               "bad trailer");
[printed, message] = capture_call (@() pullwave_vortan (fullfile (dir, "none.tr0")));
pullwave_check (message, "pullwave_vortan: Error:  file can't be opened", "missing file");

printf ("pullwave_vortan older reader checks passed\n");
