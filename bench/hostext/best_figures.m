function f = best_figures (fn, runs)
  % Wall time, CPU time and page faults of the fastest of RUNS calls of FN:
  % the figures least disturbed by whatever else the machine is doing. FN's
  % result is taken (an extension may insist on it) and dropped at once.
  f = struct ("wall", Inf, "cpu", Inf, "faults", 0);
  for i = 1:runs
    r0 = getrusage ();
    c0 = cputime ();
    tic;
    r = fn ();
    wall = toc;
    clear r;
    cpu = cputime () - c0;
    r1 = getrusage ();
    if (wall < f.wall)
      f = struct ("wall", wall, "cpu", cpu, "faults", ...
                  (r1.minflt + r1.majflt) - (r0.minflt + r0.majflt));
    end
  end
end
