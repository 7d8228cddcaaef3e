% pullwave on real HSPICE output (the shared fixtures folder, given as the
% first argument) and on the suite's own 9601 output. Expected HSPICE values
% were decoded from the files with Python's struct module, independently of
% the reader; they are exact.
1;

fixtures = getenv ("HSPICE_FIXTURES");
if (! exist (fullfile (fixtures, "test_9601.tr0"), "file"))
  printf ("no HSPICE fixtures in '%s': skipped\n", fixtures);
  exit (77);
end
capture_call (@() pullwave (fullfile (fixtures, "none")));  % the banner comes with the first call only

% Transient: rows cross the 2048-value blocks.
[printed, message, x] = capture_call (@() pullwave (fullfile (fixtures, "test_9601.tr0")));
pullwave_check (printed, "", "transient: console");
pullwave_check (size (x), [5, 1], "transient: shape");
names = {"TIME", "v_0", "v_vo", "v_vs", "i_vs"};
for i = 1:5
  pullwave_check (x(i).name, names{i}, "transient: names");
  pullwave_check (size (x(i).data), [2605, 1], "transient: rows");
end
pullwave_check (x(1).data([2, 2605])', [2.50000003337858e-11, 0.009999999776482582], "transient: time");
pullwave_check (x(3).data(2605), 1.6631322068860754e-05, "transient: v(vo");
pullwave_check (x(5).data(2605), 1.6631322097282464e-08, "transient: i(vs");

% AC: every dependent variable is complex.
[printed, message, x] = capture_call (@() pullwave (fullfile (fixtures, "test_9601.ac0")));
pullwave_check (printed, "", "AC: console");
pullwave_check (x(1).name, "HERTZ", "AC: frequency");
pullwave_check (x(1).data([1, 41])', [1, 10000], "AC: frequency values");
% v(0) and v(vs) have no imaginary part anywhere, and Octave narrows such a
% complex matrix to a real one.
assert (! iscomplex (x(1).data) && iscomplex (x(3).data) && iscomplex (x(5).data), ...
        "AC: complex dependent variables");
pullwave_check (x(2).data, zeros (41, 1), "AC: v(0");
pullwave_check (x(4).data, ones (41, 1), "AC: v(vs");
pullwave_check (x(3).data(1), complex (0.9999605417251587, -0.0062829372473061085), "AC: v(vo");
pullwave_check (x(5).data(41), complex (-0.000999746727757156, -1.5911464288365096e-05), "AC: i(vs");

% DC sweep of a resistor.
[printed, message, x] = capture_call (@() pullwave (fullfile (fixtures, "test_9601.sw0")));
pullwave_check (printed, "", "DC: console");
pullwave_check_signal (x, 1, "r1", (1000:1000:10000)', "DC");
pullwave_check_signal (x, 3, "v_vo", zeros (10, 1), "DC");

% Post format 2001 is refused.
[printed, message, x] = capture_call (@() pullwave (fullfile (fixtures, "test_2001.tr0")));
pullwave_check (printed, ["error in hs_allocate_sf:  wrong binary format\n", ...
                          "   only hspice post format '9601' or vortan output is supported\n", ...
                          "   in this case, the input file is version '0000'\n"], "2001");
assert (isempty (x) && ! isempty (message), "2001: no result");

% The suite's own 9601 output, recognised by its title: values are never
% byte-reversed, in the current (little-endian) and the old (big-endian)
% layout alike. It has no end mark, and the last row is incomplete.
dir = test_dir ("pullwave_fixtures");
t = (0:2999)' / 8;
values = [t, 2 * t, -t];
stream = [reshape(values', 1, []), 7];
for old_layout = [false, true]
  path = fullfile (dir, sprintf ("suite%d.tr0", old_layout));
  write_blocks (path, block_file_blocks ({"TIME", "x.out", "y(1)"}, [], 9601, "stream", stream), ...
                old_layout);
  what = sprintf ("suite output, old layout %d", old_layout);
  [printed, message, x] = capture_call (@() pullwave (path));
  pullwave_check (message, "", [what, ": host error"]);
  pullwave_check (printed, "error in hs_validate_column: EOF reading block1 header\n", ...
                  [what, ": console"]);
  pullwave_check_signal (x, 1, "TIME", values(:, 1), what);
  pullwave_check_signal (x, 2, "x_out", values(:, 2), what);
  pullwave_check_signal (x, 3, "y_1_", values(:, 3), what);
end

% The suite's 64-bit output is pullwave_vortan's.
path = fullfile (dir, "suite9602.tr0");
write_blocks (path, block_file_blocks ({"TIME", "v"}, [0 1; 1 2], 9602));
[printed, message, x] = capture_call (@() pullwave (path));
pullwave_check (printed, ["error: you need to use 'pullwave_vortan' rather than 'pullwave'\n", ...
                          "   when using the 'probe64:' command in Vortan\n"], "9602");
assert (isempty (x), "9602: no result");
