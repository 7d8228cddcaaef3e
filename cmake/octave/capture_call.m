function [printed, message, result] = capture_call (fn, nout)
  % [PRINTED, MESSAGE, RESULT] = capture_call (FN, NOUT): call FN () asking for
  % NOUT results (0 or 1, default 1) and return what it printed on the console,
  % the message of the error it raised ("" when none) and its result ([] when
  % none).  Console lines printed before an error are kept, so a test sees the
  % whole conversation a user would see.
  if (nargin < 2)
    nout = 1;
  end
  message = "";
  result = [];
  if (nout == 0)
    printed = evalc ("fn ();", "message = lasterr ();");
  else
    printed = evalc ("result = fn ();", "message = lasterr ();");
  end
end
