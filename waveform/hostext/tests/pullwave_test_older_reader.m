% pullwave built with the older HSPICE reader of the Octave build
% (VORTAN_PULLWAVE_OLDER_READER): no 64-bit check, plainer first-header
% messages, and the suite's output read only in its old layout, with
% fixed-size data blocks and no end marks. Everything else is as usual.
1;

% This build, under the name the users call.
dir = test_dir ("pullwave_older_reader");
use_build_as (getenv ("PULLWAVE_OLDER_MEX"), "pullwave", dir);
capture_call (@() pullwave (fullfile (dir, "none")));  % the banner comes with the first call only

tran_types = {"1", "1", "8"};
tran_names = {"TIME", "v(out)", "i(vdd)"};
[flat, table] = pullwave_hs_rows (0, 6, 3);

% 64-bit samples and a file of neither kind: the older texts.
path = fullfile (dir, "wide.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {flat}, "item", 8);
pullwave_refused (path, "error in hs_allocate_sf:  unexepected values in block header\n", "8/8 block header");
path = fullfile (dir, "notes.txt");
fid = fopen (path, "w");
fputs (fid, "just some notes\n");
fclose (fid);
pullwave_refused (path, "error in hs_allocate_sf: unexpected values in block1 header\n", "neither kind");

% HSPICE files read as with the current reader, sweeps and end marks included.
[f0, t0] = pullwave_hs_rows (0, 5, 3, 0.5);
[f1, t1] = pullwave_hs_rows (1, 5, 3, 1.5);
path = fullfile (dir, "sweeps.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names, "sweep_names", {"temp"}), ...
                  {f0, f1}, "big_endian", true, "block_values", 7);
[printed, message, x] = capture_call (@() pullwave (path));
pullwave_check (printed, "", "HSPICE sweeps: console");
pullwave_check_signal (x, 2, "v_out_", [t0(:, 2), t1(:, 2)], "HSPICE sweeps");
pullwave_check_signal (x, 4, "sw_temp", [0.5, 1.5], "HSPICE sweeps");

% The suite's output in the old layout: fixed blocks of 2048 values, no end
% mark looked for, and no line about the file's end.
t = (0:2999)' / 8;
values = [t, 2 * t, -t];
stream = [reshape(values', 1, []), 7];
path = fullfile (dir, "suite_old.tr0");
write_blocks (path, block_file_blocks ({"TIME", "x.out", "y"}, [], 9601, "stream", stream), true);
[printed, message, x] = capture_call (@() pullwave (path));
pullwave_check (printed, "", "suite output, old layout: console");
pullwave_check_signal (x, 1, "TIME", values(:, 1), "suite output, old layout");
pullwave_check_signal (x, 2, "x_out", values(:, 2), "suite output, old layout");

% In the current layout its block words are read big-endian, and the header
% walk cannot find the first block's trailer.
path = fullfile (dir, "suite_current.tr0");
write_blocks (path, block_file_blocks ({"TIME", "x.out", "y"}, [], 9601, "stream", stream), false);
pullwave_refused (path, "error in hs_determine_variables: EOF reading block trailer\n", ...
         "suite output, current layout");
