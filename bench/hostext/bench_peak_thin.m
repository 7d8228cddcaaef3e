% peak_thin on 10,000,000 rows with one x and three y columns, beside its
% floor, one max-reduction over the same bytes (max_reduce, the least work
% that reads them all), and its peer, the same thinning written as
% vectorised Octave (reshape, then min and max down each interval), all in
% the same run.  Target: peak_thin at 70 % or more of the floor's bandwidth.
1;

function [x_new, y_new] = octave_thin_checked (x, y)
  % The whole job in Octave: the repeat test on the first x column as well.
  if (any (x(2:end, 1) == x(1, 1)) || any (isnan (x(:, 1))))
    x_new = y_new = -1;
  else
    [x_new, y_new] = octave_thin (x, y);
  end
end

function [x_new, y_new] = octave_thin (x, y)
  % With m = 10,000,000 every interval is exactly 2w = 5000 rows, so the
  % intervals are the columns of a reshape.
  m = rows (x);
  w = m / 4000;
  len = 2 * w;
  starts = (0:1999) * len;
  x_new = zeros (4000, columns (x));
  x_new(1:2:end, :) = x(starts + 1, :);
  x_new(2:2:end, :) = x(starts + fix (w) + 1, :);
  yr = reshape (y, len, 2000, columns (y));
  y_new = zeros (4000, columns (y));
  y_new(1:2:end, :) = reshape (min (yr, [], 1), 2000, []);
  y_new(2:2:end, :) = reshape (max (yr, [], 1), 2000, []);
end

m = 10e6;
randn ("seed", 1);
x = (0:m-1)' * 1e-9;
y = randn (m, 3);

[a, b] = peak_thin (x, y);
[ra, rb] = octave_thin (x, y);
if (! (isequal (a, ra) && isequal (b, rb)))
  error ("bench_peak_thin: peak_thin and the Octave thinning disagree");
end

runs = 5;
floor = best_figures (@() max_reduce (x, y), runs);
mex = best_figures (@() peak_thin_both (x, y), runs);
oct = best_figures (@() octave_thin (x, y), runs);
job = best_figures (@() octave_thin_checked (x, y), runs);
bytes = 8 * (numel (x) + numel (y));
printf ("peak_thin, %d rows, 1 x + 3 y columns, %.0f MB (best of %d)\n", m, bytes / 1e6, runs);
print_figures ("max-reduction (floor)", floor, floor);
print_figures ("peak_thin (MEX)", mex, floor);
print_figures ("vectorised Octave min/max", oct, floor);
print_figures ("same with the repeat test", job, floor);
printf ("  bandwidth: floor %.1f GB/s, peak_thin %.1f GB/s = %.0f %% of the floor's (target 70 %%)\n", ...
        bytes / floor.wall / 1e9, bytes / mex.wall / 1e9, 100 * floor.wall / mex.wall);
printf ("  speed-up over the Octave min/max: %.2fx; over the whole job: %.2fx\n", ...
        oct.wall / mex.wall, job.wall / mex.wall);
