% pullwave_vortan's usage errors, in the order they are checked, and files it
% cannot read: the console lines the reader prints and the host error that
% ends the call, each text exactly.
1;

function check_failure (path, printed_expected, message_expected, what)
  [printed, message, x] = capture_call (@() pullwave_vortan (path));
  if (! strcmp (printed, printed_expected))
    error ("%s: printed \"%s\", expected \"%s\"", what, printed, printed_expected);
  end
  if (! strcmp (message, message_expected))
    error ("%s: raised \"%s\", expected \"%s\"", what, message, message_expected);
  end
  if (! isempty (x))
    error ("%s: a result was returned", what);
  end
end

dir = test_dir ("pullwave_vortan_errors");
good = fullfile (dir, "good.tr0");
write_blocks (good, block_file_blocks ({"time", "v"}, [1 2; 3 4], 9602));

missing_name = "pullwave_vortan: Error: missing filename. Usage:  x = pullwave_vortan('filename')";
not_string = "pullwave_vortan: Error: filename must be a string";
missing_output = "pullwave_vortan: Error: missing output variable.  Usage:  x = pullwave_vortan('filename')";

% {results wanted, arguments, expected message}
usage = {
  1, {},                        missing_name
  0, {},                        missing_name
  1, {good, good},              missing_name
  2, {good, 5},                 missing_name
  1, {5},                       not_string
  0, {5},                       not_string
  1, {{good}},                  not_string
  1, {double(good)},            not_string
  0, {good},                    missing_output
  2, {good},                    missing_output
  0, {fullfile(dir, "none")},   missing_output
};
for i = 1:rows (usage)
  [nout, args, expected] = usage{i, :};
  try
    expect_error (@() call_with_outputs (nout, @pullwave_vortan, args{:}), expected);
  catch err
    error ("usage case %d: %s", i, err.message);
  end
end

% A file that cannot be opened raises its own error; nothing is printed.
check_failure (fullfile (dir, "none.tr0"), "", "pullwave_vortan: Error:  file can't be opened", ...
               "missing file");

check_failure ("", "", "pullwave_vortan: Error:  file can't be opened", "empty path");

% Files the reader refuses: its console lines, then "File not read".
not_read = "pullwave_vortan: File not read";
old_line = "...reading in old version of Vortan simulation file...\n";
names = {"time", "v"};
values = [1 2; 3 4; 5 6];
blocks = block_file_blocks (names, values, 9601);

fid = fopen (fullfile (dir, "empty.tr0"), "w");
fclose (fid);
fid = fopen (fullfile (dir, "short.tr0"), "w");
fwrite (fid, uint8 ([4 0 0]));
fclose (fid);
bad_item = blocks;
bad_item(1).item = 5;
bad_type = blocks;
bad_type(2).type = 113;
bad_trailer = blocks;
bad_trailer(1).trailer += 1;
bad_data_trailer = blocks;
bad_data_trailer(2).trailer = 0;
write_blocks (fullfile (dir, "corrupted.tr0"), bad_item);
write_blocks (fullfile (dir, "version.tr0"), block_file_blocks (names, values, 9600));
write_blocks (fullfile (dir, "no_header.tr0"), blocks([2 1 2]));
write_blocks (fullfile (dir, "bad_type.tr0"), bad_type);
write_blocks (fullfile (dir, "bad_type_old.tr0"), bad_type, true);
write_blocks (fullfile (dir, "trailer.tr0"), bad_trailer);
write_blocks (fullfile (dir, "data_trailer.tr0"), bad_data_trailer);
write_blocks (fullfile (dir, "header_only.tr0"), blocks(1));
write_blocks (fullfile (dir, "header_cut.tr0"), blocks(1), false, 10);
% A data block of 2049 values does not fit a frame.
write_blocks (fullfile (dir, "long_block.tr0"), ...
              block_file_blocks (names, [], 9602, "stream", 1:2049, "block_values", 2049));
% Positions 0-3 read as zero signals.
zero_sigs = blocks;
zero_sigs(1).payload(1:4) = uint8 ("  +0");
write_blocks (fullfile (dir, "zero_signals.tr0"), zero_sigs);
% A name of 256 characters does not fit a name node.
write_blocks (fullfile (dir, "long_name.tr0"), ...
              block_file_blocks ({"time", repmat("n", 1, 256)}, values, 9602));

% Too few type codes: N = 2 but only one "1" after position 263 (and one
% standing at 263, which does not count).
few = blocks;
text = char (few(1).payload);
assert (text(265:269), "1 1 t");
text(264) = "1";
text(267) = "x";
few(1).payload = uint8 (text);
write_blocks (fullfile (dir, "few_codes.tr0"), few);

% {file, printed, raised}
cases = {
  "empty.tr0",        "error in 'load_data_from_file':  file appears to be empty!\n", not_read
  "short.tr0",        "error in 'load_data_from_file':  file appears to be empty!\n", not_read
  "corrupted.tr0",    [old_line "error in 'load_data_from_file':  file is corrupted\n"], not_read
  "version.tr0",      "Error: output file must be Hspice version 9601\n       (or 9602 for Vortan 64-bit data)\n", not_read
  "no_header.tr0",    "Error: did not find header in Vortan output file\n", not_read
  "bad_type.tr0",     "Error:  unrecognized data type segment\n", not_read
  "bad_type_old.tr0", [old_line "Error:  unrecognized data type segment\n"], not_read
  "trailer.tr0",      "error in read_in_data:  buf_length not equal to buf_length_confirm\n", not_read
  "data_trailer.tr0", "error in read_in_data:  buf_length not equal to buf_length_confirm\n", not_read
  "header_only.tr0",  "Error:  attempt to read file was unsuccessful\n", not_read
  "header_cut.tr0",   "Error:  attempt to read file was unsuccessful\n", not_read
  "few_codes.tr0",    "error:  not enough 1 entries!\n", not_read
  "long_block.tr0",   "error in 'load_data_from_file':  block length does not fit a frame\n", not_read
  "zero_signals.tr0", "error in 'load_data_from_file':  number of signals in header is not a positive count\n", not_read
  "long_name.tr0",    "error in 'extract_signal_names':  signal name longer than 255 characters\n", not_read
};
for i = 1:rows (cases)
  [file, printed, raised] = cases{i, :};
  check_failure (fullfile (dir, file), printed, raised, file);
end

% The path is taken through a 255-byte buffer: a 300-character path opens
% the file named by its first 254 characters.
long_dir = fullfile (dir, repmat ("d", 1, 100));
mkdir (long_dir);
stem = fullfile (long_dir, "f");
path254 = [stem, repmat("x", 1, 254 - numel (stem))];
assert (numel (path254), 254);
write_blocks (path254, block_file_blocks (names, values, 9602));
x = pullwave_vortan ([path254, repmat("y", 1, 46)]);
assert (x(2).data, values(:, 2));
% ... and a path whose first 254 characters name nothing fails to open, even
% though the whole path names a file.
write_blocks ([path254(1:end-1), "zq"], block_file_blocks (names, values, 9602));
check_failure ([path254(1:end-1), "zq"], "", "pullwave_vortan: Error:  file can't be opened", ...
               "path cut to 254");

% A data block short of 2048 values before the last one: the value count
% rests on every block but the last being full, so the load is refused.
values = randn (3000, 2);
blocks = block_file_blocks (names, values, 9602);
blocks(2).payload = blocks(2).payload(1:800);
blocks(2).trailer = 800;
write_blocks (fullfile (dir, "short_frame.tr0"), blocks);
check_failure (fullfile (dir, "short_frame.tr0"), ...
               "error in 'load_data_from_file':  data block of fewer than 2048 values is not the last\n", ...
               not_read, "short block before the last");
% ... while an empty block after full ones, as a writer closing on an empty
% buffer leaves it, still loads every row.
values = randn (2048, 2);
blocks = block_file_blocks (names, values, 9602);
blocks(end+1) = blocks(end);
blocks(end).payload = uint8 ([]);
blocks(end).trailer = 0;
path = fullfile (dir, "empty_last.tr0");
write_blocks (path, blocks);
[printed, message, x] = capture_call (@() pullwave_vortan (path));
assert (printed, "");
assert (message, "");
assert ([x.data], values);

% After all these failures the extension still loads a good file.
x = pullwave_vortan (good);
assert ([x.data], [1 2; 3 4]);

printf ("pullwave_vortan error checks passed\n");
