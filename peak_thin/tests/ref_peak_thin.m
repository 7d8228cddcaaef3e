function [x_new, y_new] = ref_peak_thin (x, y)
  % The thinning rule written out plainly in Octave: 2000 intervals of 2w
  % rows starting at the running double u, x sampled at the interval's start
  % and half an interval later, and y scanned in row order, a value replacing
  % the running minimum unless it is >= it and the running maximum unless it
  % is <= it (so a NaN takes over both and the next value replaces it, and of
  % +0 and -0 the first stays).  Rows are counted from 0 in the rule, hence
  % the +1s.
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
    % Without NaNs and zeros the scan finds the plain minimum and maximum;
    % only columns with either are scanned value by value.
    for j = find (any (isnan (seg) | seg == 0, 1))
      lo = hi = seg(1, j);
      for v = seg(:, j)'
        if (! (v >= lo))
          lo = v;
        end
        if (! (v <= hi))
          hi = v;
        end
      end
      y_new(2*k+1, j) = lo;
      y_new(2*k+2, j) = hi;
    end
    u = e;
  end
end
