% pullwave: argument checks in their order, the banner once per load of the
% extension, an unopenable file, and a file of neither kind.
1;
dir = test_dir ("pullwave_usage");
good = fullfile (dir, "good.tr0");
pullwave_hs_file (good, pullwave_hs_header ({"1", "1"}, {"TIME", "v(a)"}), ...
                  {pullwave_hs_rows(0, 3, 2)});

% The checks come before the banner: none of these prints it. Octave puts
% the function's name before the text of a host error.
missing_name = "pullwave: Error: missing filename. Usage:  x = pullwave('filename')";
not_string = "pullwave: Error: filename must be a string";
missing_output = "pullwave: Error: missing output variable.  Usage:  x = pullwave('filename')";
usage_cases = {
  0, {good, good}, missing_name;
  1, {}, missing_name;
  2, {good, 5}, missing_name;
  1, {42}, not_string;
  0, {42}, not_string;
  1, {{good}}, not_string;
  0, {good}, missing_output;
  2, {good}, missing_output;
};
for i = 1:rows (usage_cases)
  [nout, args, expected] = usage_cases{i, :};
  [printed, message] = capture_call (@() call_with_outputs (nout, @pullwave, args{:}), 0);
  pullwave_check (message, expected, sprintf ("usage case %d", i));
  pullwave_check (printed, "", sprintf ("usage case %d prints nothing", i));
end

% The first good call prints the banner, framed in asterisks; the second does not.
[printed, message, x] = capture_call (@() pullwave (good));
pullwave_check (message, "", "first call");
lines = strsplit (strtrim (printed), "\n");
assert (numel (lines) >= 3, "banner: %s", printed);
assert (all (lines{1} == "*") && all (lines{end} == "*"), "banner frame: %s", printed);
assert (! isempty (strfind (printed, "Vortan")), "banner names the toolbox");
pullwave_check (x(2).name, "v_a_", "first call result");
[printed, message, x] = capture_call (@() pullwave (good));
pullwave_check (printed, "", "second call prints no banner");
pullwave_check (size (x), [2, 1], "second call result");

% An unopenable file.
[printed, message] = capture_call (@() pullwave (fullfile (dir, "missing.tr0")));
pullwave_check (message, "pullwave: Error:  file can't be opened", "missing file");

% A path is used up to 999 characters: a longer one names another file.
long_dir = dir;
while (numel (long_dir) < 999 - 250)
  long_dir = fullfile (long_dir, repmat ("d", 1, 200));
  mkdir (long_dir);
end
long_path = fullfile (long_dir, [repmat("f", 1, 999 - numel (long_dir) - 5), ".tr0"]);
assert (numel (long_path) == 999);
copyfile (good, long_path);
x = pullwave (long_path);
[~, table] = pullwave_hs_rows (0, 3, 2);
pullwave_check (x(1).data, table(:, 1), "path of 999 characters");
% Three characters more are cut off, and the same file is read.
x = pullwave ([long_path, "xyz"]);
pullwave_check (x(1).data, table(:, 1), "path cut to 999 characters");

% A file of neither kind: the HSPICE reader's message for its first block
% header, and no result.
text_file = fullfile (dir, "notes.txt");
fid = fopen (text_file, "w");
fputs (fid, "just some notes\nnothing to read\n");
fclose (fid);
[printed, message, x] = capture_call (@() pullwave (text_file));
pullwave_check (printed, "error in hs_allocate_sf (2): unexpected values in block1 header\n", ...
                "neither kind");
assert (! isempty (message) && isempty (x), "neither kind gives no result");
