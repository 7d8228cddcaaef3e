function x = pullwave_load_quietly (path, what)
  % x = pullwave_load_quietly (PATH, WHAT): pullwave must load PATH without
  % a host error and without printing anything.
  [printed, message, x] = capture_call (@() pullwave (path));
  pullwave_check (message, "", [what, ": host error"]);
  pullwave_check (printed, "", [what, ": console"]);
end
