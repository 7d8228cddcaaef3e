% 10,000 loads of each format through pullwave and pullwave_vortan, and
% 10,000 thinnings through peak_thin, in one Octave session: the resident
% memory of the session after the first 100 calls of each, after every
% 2,000, and at the end. Target: the end within 5 % of the 100th call's
% figure (no leak per call). The baseline, measured in the same run, is the
% same loop over Octave's own fread of the same file, which leaks nothing.
1;

function kib = resident_kib ()
  % VmRSS of this process, from /proc.
  text = fileread ("/proc/self/status");
  kib = str2double (regexp (text, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
end

function write_raw (path, values)
  % A real ngspice raw file, binary, one row per point.
  [points, vars] = size (values);
  fid = fopen (path, "wb");
  fprintf (fid, "Title: bench\nDate: now\nPlotname: Transient Analysis\nFlags: real\n");
  fprintf (fid, "No. Variables: %d\nNo. Points: %d\nVariables:\n", vars, points);
  fprintf (fid, "\t0\ttime\ttime\n");
  for k = 2:vars
    fprintf (fid, "\t%d\tv(n%d)\tvoltage\n", k - 1, k - 1);
  end
  fprintf (fid, "Binary:\n");
  fwrite (fid, values', "double");
  fclose (fid);
end

function row = run_loop (what, call, calls)
  % Calls CALL CALLS times; the resident memory after 100 calls and at the
  % end, printed with the change.
  marks = [100, 2000:2000:calls];
  rss = zeros (size (marks));
  tic;
  m = 1;
  for i = 1:calls
    x = call ();
    if (i == marks(m))
      rss(m) = resident_kib ();
      m = min (m + 1, numel (marks));
    end
  end
  seconds = toc;
  clear x;
  change = 100 * (rss(end) - rss(1)) / rss(1);
  printf ("%-34s %6d calls %7.1f s   RSS after 100: %8d KiB   at the end: %8d KiB   change %+6.2f %%  %s\n",
          what, calls, seconds, rss(1), rss(end), change, ifelse_text (abs (change) <= 5, "(within 5 %)", "(OUTSIDE 5 %)"));
  printf ("%34s   every 2,000:", "");
  printf (" %d", rss(2:end));
  printf (" KiB\n");
  row = change;
end

function x = quietly (f)
  % The suite's 9601 file makes pullwave print a line on every load (as it
  % always has); it is kept off the console.
  printed = evalc ("x = f ();");
end

function r = thin (x, y)
  [tx, ty] = peak_thin (x, y);
  r = {tx, ty};
end

function t = ifelse_text (c, a, b)
  if (c)
    t = a;
  else
    t = b;
  end
end

calls = 10000;
if (! isempty (getenv ("LONG_SESSION_CALLS")))
  calls = str2double (getenv ("LONG_SESSION_CALLS"));
end
dir = tempname ();
mkdir (dir);
rows = 3000;
t = (0:rows - 1)' * 1e-9;
values = [t, sin(t * 1e7), cos(t * 1e7)];

% The suite's own 9601 and 9602 files, an HSPICE 9601 file and an ngspice
% raw file, each of 3,000 points of three signals.
suite9601 = fullfile (dir, "run9601.tr0");
write_blocks (suite9601, block_file_blocks ({"TIME", "v(a)", "v(b)"}, values, 9601));
suite9602 = fullfile (dir, "run9602.tr0");
write_blocks (suite9602, block_file_blocks ({"TIME", "v(a)", "v(b)"}, values, 9602));
hspice = fullfile (dir, "hspice.tr0");
[flat, table] = pullwave_hs_rows (0, rows, 3);
pullwave_hs_file (hspice, pullwave_hs_header ({"1", "1", "8"}, {"TIME", "v(out)", "i(vdd)"}), {flat});
raw = fullfile (dir, "run.raw");
write_raw (raw, values);
trace_x = (1:100000)';
trace_y = sin (trace_x / 50) + 0.01 * mod (trace_x, 7);

% The first call prints pullwave's banner; that is no part of the loops.
evalc ("w = pullwave (hspice);");
evalc ("w = pullwave_vortan (suite9602);");

printf ("Long session: resident memory of one Octave session (target: end within 5 %% of the 100th call)\n");
function v = fread_all (path)
  fid = fopen (path, "rb");
  v = fread (fid, Inf, "uint8=>uint8");
  fclose (fid);
end
changes = [];
changes(end + 1) = run_loop ("baseline: Octave fread of 9602", @() fread_all (suite9602), calls);
changes(end + 1) = run_loop ("pullwave, HSPICE 9601", @() pullwave (hspice), calls);
changes(end + 1) = run_loop ("pullwave, ngspice raw", @() pullwave (raw), calls);
changes(end + 1) = run_loop ("pullwave, suite 9601", @() quietly (@() pullwave (suite9601)), calls);
changes(end + 1) = run_loop ("pullwave_vortan, suite 9601", @() pullwave_vortan (suite9601), calls);
changes(end + 1) = run_loop ("pullwave_vortan, suite 9602", @() pullwave_vortan (suite9602), calls);
changes(end + 1) = run_loop ("peak_thin, 100,000 points", @() thin (trace_x, trace_y), calls);
confirm_recursive_rmdir (false);
rmdir (dir, "s");
printf ("worst change: %+.2f %%\n", max (abs (changes(2:end))));
