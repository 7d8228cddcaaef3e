function pullwave_check (got, expected, what)
  % pullwave_check (GOT, EXPECTED, WHAT): fail with WHAT unless GOT equals
  % EXPECTED exactly (same size, same class of complexity, same values).
  if (ischar (expected))
    ok = ischar (got) && strcmp (got, expected);
  else
    ok = isequal (size (got), size (expected)) && iscomplex (got) == iscomplex (expected) ...
         && isequal (got, expected);
  end
  if (! ok)
    error ("%s:\n  expected: %s\n  got:      %s", what, disp_text (expected), disp_text (got));
  end
end

function t = disp_text (v)
  if (ischar (v))
    t = ["\"", strrep(v, "\n", "\\n"), "\""];
  else
    t = sprintf ("%s %s", mat2str (size (v)), mat2str (v(1:min(end, 12)), 8));
  end
end
