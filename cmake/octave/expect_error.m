function expect_error (fn, expected)
  % expect_error (FN, EXPECTED): call FN (a function handle taking no
  % arguments) and fail unless it raises a host error whose message is
  % exactly EXPECTED.  The text is compared byte for byte, so a wrong blank
  % or a lost newline in a message shows up here.
  raised = false;
  try
    fn ();
  catch
    raised = true;
    got = lasterr ();
  end_try_catch
  if (! raised)
    error ("expect_error: no error raised, expected \"%s\"", expected);
  end
  if (! strcmp (got, expected))
    error ("expect_error: wrong message\n  expected: \"%s\"\n  got:      \"%s\"", ...
           expected, got);
  end
end
