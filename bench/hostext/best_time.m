function t = best_time (fn, runs)
  % The shortest of RUNS timed calls of FN: the figure least disturbed by
  % whatever else the machine is doing.
  t = Inf;
  for i = 1:runs
    tic;
    fn ();
    t = min (t, toc);
  end
end
