% Analog lowpass prototypes (edge 1 rad/s) from Octave's signal package, for
% the cross-check in prototype_octave_check.cpp. Prints one block per case:
%   case <kind> <n> <rp> <rs>, then "p <re> <im>" per pole, "z <re> <im>" per
%   zero, then "end". Exits with 77 when the signal package is missing.
try
  pkg load signal
catch
  exit (77);
end_try_catch

cases = {
  "cheby1", [1 2 3 4 5], [0.1 0.5 1 3], 0;
  "cheby2", [1 2 3 4 5], 0, [20 40 60];
  "ellip",  [1 2 3 4 5], [0.1 0.5 1 3], [20 40 60];
};
for c = 1:rows (cases)
  kind = cases{c, 1};
  for n = cases{c, 2}
    for rp = cases{c, 3}
      for rs = cases{c, 4}
        switch (kind)
          case "cheby1"
            [z, p, k] = cheby1 (n, rp, 1, "s");
          case "cheby2"
            [z, p, k] = cheby2 (n, rs, 1, "s");
          otherwise
            [z, p, k] = ellip (n, rp, rs, 1, "s");
        endswitch
        printf ("case %s %d %.17g %.17g\n", kind, n, rp, rs);
        for r = p(:).'
          printf ("p %.17g %.17g\n", real (r), imag (r));
        endfor
        for r = z(:).'
          printf ("z %.17g %.17g\n", real (r), imag (r));
        endfor
        printf ("end\n");
      endfor
    endfor
  endfor
endfor
