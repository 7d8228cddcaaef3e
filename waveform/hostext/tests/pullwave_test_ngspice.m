% pullwave on ngspice raw files that ngspice writes while the test runs:
% transient, AC, nested and falling DC sweeps, an operating point, and a
% transient cut short. The expected values come from reading each raw file's
% doubles directly here (the layout is plain: a text header, then the values
% point after point), independently of the reader.
1;

function path = simulate (dir, name, netlist)
  cir = fullfile (dir, [name, ".cir"]);
  path = fullfile (dir, [name, ".raw"]);
  fid = fopen (cir, "w");
  fputs (fid, netlist);
  fclose (fid);
  [status, out] = system (sprintf ("ngspice -b -r '%s' '%s' 2>&1", path, cir));
  if (status != 0 || ! exist (path, "file"))
    error ("ngspice failed on %s:\n%s", name, out);
  end
end

function vals = raw_values (path)
  % One row per point, one column per variable (complex in a complex plot).
  fid = fopen (path, "rb");
  bytes = fread (fid, Inf, "uint8=>char")';
  fclose (fid);
  at = strfind (bytes, "Binary:\n")(1) + 7;
  nv = sscanf (bytes(strfind (bytes, "No. Variables:")(1) + 14:end), "%d", 1);
  np = sscanf (bytes(strfind (bytes, "No. Points:")(1) + 11:end), "%d", 1);
  cplx = ! isempty (strfind (bytes, "Flags: complex"));
  fid = fopen (path, "rb");
  fseek (fid, at, SEEK_SET);
  v = fread (fid, nv * (1 + cplx) * np, "double");
  fclose (fid);
  v = reshape (v, nv * (1 + cplx), np)';
  if (cplx)
    vals = complex (v(:, 1:2:end), v(:, 2:2:end));
  else
    vals = v;
  end
end

function check_names (x, names, what)
  pullwave_check (size (x), [numel(names), 1], [what, ": shape"]);
  for i = 1:numel (names)
    pullwave_check (x(i).name, names{i}, sprintf ("%s: name %d", what, i));
  end
end

[status, ~] = system ("ngspice --version");
if (status != 0)
  printf ("ngspice not found: skipped\n");
  exit (77);
end
dir = test_dir ("pullwave_ngspice");
capture_call (@() pullwave (fullfile (dir, "none")));  % the banner comes with the first call only

circuit = "v1 in 0 dc 0 pulse(0 1 1u 1u 1u 5u 20u) ac 1\nr1 in out 1k\nc1 out 0 1n\nm1 out in 0 0 nmod w=1u l=1u\n.model nmod nmos level=1\n";

% Transient: one column per signal.
tran = simulate (dir, "tran", ["rc tran\n", circuit, ".tran 0.5u 10u\n.end\n"]);
v = raw_values (tran);
x = pullwave_load_quietly (tran, "transient");
check_names (x, {"TIME", "in", "out", "i_v1", "m1_id"}(1:numel (x)), "transient");
for i = 1:numel (x)
  pullwave_check (x(i).data, v(:, i), sprintf ("transient: %s", x(i).name));
end

% AC: the frequency real, every other signal complex.
ac = simulate (dir, "ac", ["rc ac\n", circuit, ".ac dec 4 1k 1meg\n.end\n"]);
v = raw_values (ac);
x = pullwave_load_quietly (ac, "AC");
pullwave_check (x(1).name, "FREQUENCY", "AC: name 1");
pullwave_check (x(1).data, real (v(:, 1)), "AC: frequency");
pullwave_check (x(3).name, "out", "AC: name 3");
pullwave_check (x(3).data, v(:, 3), "AC: out");
assert (iscomplex (x(3).data), "AC: out is complex");

% Nested DC: the inner sweep restarts for each outer step, three times.
dc = simulate (dir, "dc", "nested dc\nv1 in 0 dc 0\nv2 b 0 dc 0\nr1 in out 1k\nr2 out b 1k\n.dc v1 0 1 0.5 v2 0 2 1\n.end\n");
v = raw_values (dc);
x = pullwave_load_quietly (dc, "nested DC");
pullwave_check (x(1).name, "VOLTAGE", "nested DC: independent variable");
pullwave_check (x(1).data, repmat ([0; 0.5; 1], 1, 3), "nested DC: sweeps");
pullwave_check (x(4).name, "out", "nested DC: name 4");
pullwave_check (x(4).data, reshape (v(:, 4), 3, 3), "nested DC: out");

% A falling ramp, twice: two sweeps.
falling = simulate (dir, "falling", "falling dc\nv1 in 0 dc 0\nv2 b 0 dc 0\nr1 in b 1k\n.dc v1 1 0 -0.5 v2 0 1 1\n.end\n");
x = pullwave_load_quietly (falling, "falling DC");
pullwave_check (x(1).data, repmat ([1; 0.5; 0], 1, 2), "falling DC: sweeps");

% A ramp that never turns: one column.
single_dc = simulate (dir, "single", "single dc\nv1 in 0 dc 0\nr1 in 0 1k\n.dc v1 0 1 0.25\n.end\n");
x = pullwave_load_quietly (single_dc, "one DC ramp");
pullwave_check (x(1).data, (0:0.25:1)', "one DC ramp");

% A current sweep: the independent variable is named after its kind.
isweep = simulate (dir, "isweep", "isweep\ni1 0 a dc 0\nr1 a 0 1k\n.dc i1 0 1m 0.5m\n.end\n");
x = pullwave_load_quietly (isweep, "current sweep");
pullwave_check (x(1).name, "CURRENT", "current sweep: independent variable");
pullwave_check (x(1).data, [0; 0.5e-3; 1e-3], "current sweep: values");
pullwave_check (x(2).data, raw_values (isweep)(:, 2), "current sweep: a");

% An operating point: one point.
op = simulate (dir, "op", "op\nv1 in 0 dc 2\nr1 in out 1k\nr2 out 0 3k\n.op\n.end\n");
v = raw_values (op);
x = pullwave_load_quietly (op, "operating point");
pullwave_check (size (x(1).data), [1, 1], "operating point: one point");
names = arrayfun (@(s) s.name, x, "UniformOutput", false);
out = find (strcmp (names, "out"));
pullwave_check (x(out).data, 1.5, "operating point: out");

% A transient cut short inside its values: what was read is kept, the rest
% stays zero, and the zeros are not taken for a second ramp.
fid = fopen (tran, "rb");
bytes = fread (fid, Inf, "uint8");
fclose (fid);
v = raw_values (tran);
nv = columns (v);
header_end = strfind (char (bytes'), "Binary:\n")(1) + 7;
keep = header_end + 8 * (nv * 5 + 2) + 3;  % five whole points, two values and a piece
cut = fullfile (dir, "cut.raw");
fid = fopen (cut, "wb");
fwrite (fid, bytes(1:keep), "uint8");
fclose (fid);
[printed, message, x] = capture_call (@() pullwave (cut));
pullwave_check (message, "", "cut transient: host error");
pullwave_check (printed, ["error in ngsp_read_column for data vars: unexpected EOF at field 2\n", ...
                          "error:  premature break\n"], "cut transient: console");
pullwave_check (size (x(1).data), [rows(v), 1], "cut transient: one sweep");
pullwave_check (x(1).data(1:5), v(1:5, 1), "cut transient: rows read");
pullwave_check (x(2).data(6), v(6, 2), "cut transient: the part of row 6 read");
pullwave_check (x(3).data(6:end), zeros (rows (v) - 5, 1), "cut transient: rows not read");

% Header problems: the reader's line, then the host error.
header_cases = {
  "no variables", "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Points: 1\nBinary:\n", ...
    "Error:  num_signals is undefined!\n";
  "no points", "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 1\nVariables:\n\t0\ttime\ttime\nBinary:\n", ...
    "Error:  data_cols is undefined!\n";
  "misnumbered", "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\n\t2\tv(a)\tvoltage\n\t2\tv(b)\tvoltage\nBinary:\n", ...
    "Error:  variable list in ngspice rawfile is not numbered correctly\n";
  "voltage label", "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\n\t1\tv(out\tvoltage\nBinary:\n", ...
    "Error:  voltage_signal 'v(out' is not labeled correctly\n";
  "current label", "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\n\t1\ti(vdd\tcurrent\nBinary:\n", ...
    "Error:  current_signal 'i(vdd' is not labeled correctly\n";
  "time name", "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\tt\ttime\nBinary:\n", ...
    "Error:  time signal name must be 'time'\n        instead of 't'\n";
  "frequency name", "Title: t\nPlotname: AC Analysis\nFlags: complex\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\tf\tfrequency\nBinary:\n", ...
    "Error:  frequency signal name must be 'frequency'\n        instead of 'f'\n";
  "complex transient", "Title: t\nPlotname: Transient Analysis\nFlags: complex\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\nBinary:\n", ...
    "Error:  complex data encountered but not AC analysis\n";
};
for i = 1:rows (header_cases)
  [what, text, expected] = header_cases{i, :};
  path = fullfile (dir, sprintf ("header%d.raw", i));
  fid = fopen (path, "wb");
  fputs (fid, text);
  fwrite (fid, zeros (1, 8), "double");
  fclose (fid);
  [printed, message, x] = capture_call (@() pullwave (path));
  pullwave_check (printed, expected, [what, ": console"]);
  pullwave_check (message, "pullwave: error trying to read in ngspice raw file", [what, ": host error"]);
  assert (isempty (x), "%s: a result came back", what);
end
