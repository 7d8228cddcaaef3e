function pullwave_refused (path, expected, what)
  % pullwave_refused (PATH, EXPECTED, WHAT): pullwave must print exactly
  % EXPECTED for PATH and end with a host error, returning nothing.
  [printed, message, x] = capture_call (@() pullwave (path));
  pullwave_check (printed, expected, [what, ": console"]);
  assert (isempty (x) && ! isempty (message), "%s: a result came back", what);
end
