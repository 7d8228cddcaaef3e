% pullwave on HSPICE post-format files written by pullwave_hs_file from the
% format description: names, shapes, complex parts, sweep rows and every
% console line. Values are exact in 32-bit floats, so comparisons are exact.
1;

dir = test_dir ("pullwave_hspice");
capture_call (@() pullwave (fullfile (dir, "none")));  % the banner comes with the first call only

tran_types = {"1", "1", "8"};
tran_names = {"TIME", "v(out)", "i(vdd)"};
[flat, table] = pullwave_hs_rows (0, 6, 3);

% Both byte orders, one header block and several.
layouts = {
  "little-endian", {};
  "big-endian", {"big_endian", true};
  "header in three blocks", {"header_split", [100, 297]};
  "100 header blocks, the last with the mark", {"blank_blocks", 98};
};
for i = 1:rows (layouts)
  [what, opts] = layouts{i, :};
  path = fullfile (dir, sprintf ("tran%d.tr0", i));
  pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {flat}, opts{:});
  x = pullwave_load_quietly (path, what);
  pullwave_check (size (x), [3, 1], [what, ": shape"]);
  pullwave_check_signal (x, 1, "TIME", table(:, 1), what);
  pullwave_check_signal (x, 2, "v_out_", table(:, 2), what);
  pullwave_check_signal (x, 3, "i_vdd_", table(:, 3), what);
end

% Values of a big-endian file come out reversed into the host's order: the
% same file with its values left little-endian reads other numbers.
path = fullfile (dir, "mixed.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {flat}, ...
                  "big_endian", true, "values_big_endian", false);
[~, ~, x] = capture_call (@() pullwave (path));
assert (! isequal (x(2).data, table(:, 2)), "values were not reversed");

% 101 header blocks.
path = fullfile (dir, "blocks101.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {flat}, "blank_blocks", 99);
pullwave_refused (path, ["error in hs_allocate_sf:  too many header blocks!\n", ...
                "  must increase MAX_HEADER_BLOCKS value in source code\n"], "101 header blocks");

% AC: the first num_main_vars - 1 dependent variables are complex.
path = fullfile (dir, "ac.ac0");
[flat_ac, t] = pullwave_hs_rows (0, 5, 7);
pullwave_hs_file (path, pullwave_hs_header ({"2", "1", "1", "8", "3"}, ...
                                            {"HERTZ", "v(a)", "v(b)", "i(c)", "x.y"}, ...
                                            "main", 3, "further", 2), {flat_ac});
x = pullwave_load_quietly (path, "AC");
pullwave_check_signal (x, 1, "HERTZ", t(:, 1), "AC");
pullwave_check_signal (x, 2, "v_a_", complex (t(:, 2), t(:, 3)), "AC");
pullwave_check_signal (x, 3, "v_b_", complex (t(:, 4), t(:, 5)), "AC");
pullwave_check_signal (x, 4, "i_c_", t(:, 6), "AC");
pullwave_check_signal (x, 5, "x_y", t(:, 7), "AC");

% DC sweep: a voltage as the independent variable, every clean-up character.
path = fullfile (dir, "dc.sw0");
[flat_dc, t] = pullwave_hs_rows (0, 4, 2);
pullwave_hs_file (path, pullwave_hs_header ({"3", "1"}, {"vin", "a.b(c)+[d]-e*f#g/h,i"}), {flat_dc});
x = pullwave_load_quietly (path, "DC");
pullwave_check_signal (x, 1, "vin", t(:, 1), "DC");
pullwave_check_signal (x, 2, "a_b_c___d__e_f_g_h_i", t(:, 2), "DC");

% One sweep parameter over three sweeps; rows crossing blocks of 7 values,
% the sweep value at each sweep's head counting toward its first block.
for block_values = [2048, 7]
  what = sprintf ("three sweeps, blocks of %d", block_values);
  path = fullfile (dir, sprintf ("sweep%d.tr0", block_values));
  [f0, t0] = pullwave_hs_rows (0, 5, 3, 0.5);
  [f1, t1] = pullwave_hs_rows (1, 5, 3, 1.5);
  [f2, t2] = pullwave_hs_rows (2, 5, 3, 2.5);
  pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names, "sweep_names", {"temp"}), ...
                    {f0, f1, f2}, "block_values", block_values);
  x = pullwave_load_quietly (path, what);
  pullwave_check (size (x), [4, 1], [what, ": shape"]);
  pullwave_check_signal (x, 1, "TIME", [t0(:, 1), t1(:, 1), t2(:, 1)], what);
  pullwave_check_signal (x, 3, "i_vdd_", [t0(:, 3), t1(:, 3), t2(:, 3)], what);
  pullwave_check_signal (x, 4, "sw_temp", [0.5, 1.5, 2.5], what);
end

% Sweep variables from the sweep parameters: "MONTE_CARLO" keeps them all,
% otherwise the first is dropped (one of one is kept).
sweep_cases = {
  {"MONTE_CARLO", "vdd"}, {"sw_MONTE_CARLO", "sw_vdd"};
  {"lot", "vdd"}, {"sw_vdd"};
  {"a", "b.c", "d"}, {"sw_b.c", "sw_d"};
};
for i = 1:rows (sweep_cases)
  [params, expected] = sweep_cases{i, :};
  n = numel (expected);
  path = fullfile (dir, sprintf ("params%d.tr0", i));
  [f0, t0] = pullwave_hs_rows (0, 3, 3, 10 + (1:n));
  [f1, t1] = pullwave_hs_rows (1, 3, 3, 20 + (1:n));
  pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names, "sweep_names", params), {f0, f1});
  what = sprintf ("sweep parameters %s", strjoin (params, ","));
  x = pullwave_load_quietly (path, what);
  pullwave_check (size (x), [3 + n, 1], [what, ": shape"]);
  pullwave_check_signal (x, 2, "v_out_", [t0(:, 2), t1(:, 2)], what);
  for v = 1:n
    pullwave_check_signal (x, 3 + v, expected{v}, [10 + v, 20 + v], what);
  end
end

% Sweeps of 10 and 12 rows: ten rows each, the two extra rows passed over.
path = fullfile (dir, "uneven.tr0");
[f0, t0] = pullwave_hs_rows (0, 10, 3);
[f1, t1] = pullwave_hs_rows (1, 12, 3);
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {f0, f1}, "block_values", 8);
x = pullwave_load_quietly (path, "sweeps of 10 and 12 rows");
pullwave_check_signal (x, 2, "v_out_", [t0(:, 2), t1(1:10, 2)], "sweeps of 10 and 12 rows");

% An end mark of at least 1e30 ends a sweep; just below it is a sample.
below = single (1e30) - eps (single (1e30));
assert (double (below) < 1e30);
[f0, t0] = pullwave_hs_rows (0, 4, 3);
[f1, t1] = pullwave_hs_rows (1, 4, 3);
path = fullfile (dir, "mark.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {f0, f1}, "end_mark", 1e30);
x = pullwave_load_quietly (path, "end mark 1e30");
pullwave_check_signal (x, 1, "TIME", [t0(:, 1), t1(:, 1)], "end mark 1e30");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {f0, f1}, "end_mark", below);
[printed, ~, x] = capture_call (@() pullwave (path));
pullwave_check (printed, "error in hs_validate_column: EOF reading block1 header\n", ...
                "end mark below 1e30: the values run to the end of the file");
% 2 * 12 values and two marks read as samples make eight whole rows.
pullwave_check (size (x(1).data), [8, 1], "end mark below 1e30: one sweep");
pullwave_check (x(1).data(5), double (below), "end mark below 1e30: a sample");

% Refusals: other versions, 64-bit samples.
path = fullfile (dir, "v2001.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names, "version", "2001"), {flat});
pullwave_refused (path, ["error in hs_allocate_sf:  wrong binary format\n", ...
                "   only hspice post format '9601' or vortan output is supported\n", ...
                "   in this case, the input file is version '2001'\n"], "version 2001");
path = fullfile (dir, "wide.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {flat}, "item", 8);
pullwave_refused (path, ["error: you need to use 'pullwave_vortan' rather than 'pullwave'\n", ...
                "   when using the 'probe64:' command in Vortan\n"], "8/8 block header");

% A file without end mark runs to its end; the counting pass says where it
% found that end.
path = fullfile (dir, "nomark.tr0");
pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {flat}, "end_marks", false);
[printed, message, x] = capture_call (@() pullwave (path));
pullwave_check (printed, "error in hs_validate_column: EOF reading block1 header\n", "no end mark");
pullwave_check_signal (x, 3, "i_vdd_", table(:, 3), "no end mark");

% The result matrices are Octave's own, made before the values are read; a
% zeros() of the user's on the path is not the one that makes them.
addpath (shadow_zeros (dir));
unwind_protect
  path = fullfile (dir, "shadowed.tr0");
  pullwave_hs_file (path, pullwave_hs_header (tran_types, tran_names), {flat});
  x = pullwave_load_quietly (path, "zeros() shadowed");
  pullwave_check_signal (x, 2, "v_out_", table(:, 2), "zeros() shadowed");
unwind_protect_cleanup
  rmpath (fullfile (dir, "shadow"));
end_unwind_protect
