function call_with_outputs (nout, fn, varargin)
  % call_with_outputs (NOUT, FN, ARGS...): call FN (ARGS...) asking for NOUT
  % results, the way a user's statement with NOUT variables on the left does.
  % The results are thrown away; this is for testing argument checks.
  if (nout == 0)
    fn (varargin{:});
  else
    out = cell (1, nout);
    [out{:}] = fn (varargin{:});
  end
end
