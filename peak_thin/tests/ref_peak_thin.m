function [x_new, y_new] = ref_peak_thin (x, y)
  % The thinning rule written out plainly in Octave, for NaN-free data:
  % 2000 intervals of 2w rows starting at the running double u, x sampled at
  % the interval's start and half an interval later, y's min and max over
  % the interval.  Rows are counted from 0 in the rule, hence the +1s.
  m = rows (x);
  w = m * 0.00025;
  iw = fix (w);
  u = 0.0;
  x_new = zeros (4000, columns (x));
  y_new = zeros (4000, columns (y));
  for k = 0:1999
    iu = fix (u);
    e = u + 2 * w;
    iend = min (fix (e), m);
    x_new(2*k+1, :) = x(iu+1, :);
    x_new(2*k+2, :) = x(iu+iw+1, :);
    seg = y(iu+1:iend, :);
    y_new(2*k+1, :) = min (seg, [], 1);
    y_new(2*k+2, :) = max (seg, [], 1);
    u = e;
  end
end
