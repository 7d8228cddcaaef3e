% The thinning itself: when a trace is thinned, the exact values it keeps,
% and the traces that come back as -1, -1.
1;

function check_not_thinned (x, y, what)
  [a, b] = peak_thin (x, y);
  if (! (isequal (a, -1) && isequal (b, -1)))
    error ("%s: expected -1, -1 but the trace was thinned", what);
  end
end

function check_against_reference (x, y, what)
  [a, b] = peak_thin (x, y);
  [ra, rb] = ref_peak_thin (x, y);
  if (! isequal (size (a), [4000, columns(x)]) || ! isequal (size (b), [4000, columns(y)]))
    error ("%s: result sizes %dx%d and %dx%d", what, rows (a), columns (a), rows (b), columns (b));
  end
  % Thinning copies values, it computes none: the match must be exact, down
  % to the sign of a zero and the place of a NaN.
  same_bits (a, ra, [what " x_new"]);
  same_bits (b, rb, [what " y_new"]);
end

function same_bits (got, expected, what)
  bad = find (typecast (got(:), "uint64") != typecast (expected(:), "uint64"), 1);
  if (! isempty (bad))
    error ("%s(%d) = %.17g, expected %.17g", what, bad, got(bad), expected(bad));
  end
end

rand ("seed", 7);
randn ("seed", 7);

% 8000 rows is the largest trace left alone; one more row is thinned.
check_not_thinned ((0:7999)', randn (8000, 1), "m = 8000");
check_against_reference ((0:8000)', randn (8001, 1), "m = 8001");

% m = 10000: w = 2.5, iw = 2. Intervals start at rows 0, 5, 10, ... and
% each keeps x at its start and two rows later.
x = (0:9999)';
y = randn (10000, 1);
[a, b] = peak_thin (x, y);
assert (a(1:6)', [0 2 5 7 10 12]);
assert (b(1:2)', [min(y(1:5)) max(y(1:5))]);
assert (b(3:4)', [min(y(6:10)) max(y(6:10))]);
assert (b(end-1:end)', [min(y(9996:10000)) max(y(9996:10000))]);
check_against_reference (x, y, "m = 10000");

% Sizes where 2w is not a whole number, so the interval lengths vary and the
% running double u decides where each one starts.
for m = [8003, 12345, 99991]
  check_against_reference (cumsum (rand (m, 2)), randn (m, 3), sprintf ("m = %d", m));
end

% x with one column and y with three, and the other way round.
[a, b] = peak_thin ((1:20000)', randn (20000, 3));
assert (size (a), [4000 1]);
assert (size (b), [4000 3]);
check_against_reference ((1:20000)' * [1 -2 0.5], randn (20000, 1), "3 x columns, 1 y column");

% A constant y column stays that constant everywhere.
[~, b] = peak_thin ((1:50000)', [repmat(3.25, 50000, 1), randn(50000, 1)]);
assert (all (b(:, 1) == 3.25));

% The minimum and the maximum are the interval's extremes wherever they lie.
y = zeros (10000, 1);
y(3) = -7;
y(4) = 9;
[~, b] = peak_thin ((0:9999)', y);
assert (b(1:4)', [-7 9 0 0]);

% Two sweeps stored one after the other: x comes back to its first value.
check_not_thinned ([0:4999, 0:4999]', randn (10000, 1), "two sweeps");
check_not_thinned ([(0:9998)'; 0], randn (10000, 1), "first x repeated in the last row");
% A NaN in the first x column cannot be ordered against the first value.
x = (0:9999)';
x(5000) = NaN;
check_not_thinned (x, randn (10000, 1), "NaN in x");
x = (0:9999)';
x(1) = NaN;
check_not_thinned (x, randn (10000, 1), "NaN as the first x");
% Only the first x column is tested for repeats.
x = [(0:9999)', repmat((0:4999)', 2, 1)];
check_against_reference (x, randn (10000, 2), "repeats in the second x column");
% A falling x is fine as long as it does not come back to its first value.
check_against_reference ((9999:-1:0)', randn (10000, 1), "falling x");

% Without an x column there is nothing to plot against: not thinned.
check_not_thinned (zeros (10000, 0), randn (10000, 1), "no x column");
% Without a y column the x values are still sampled.
[a, b] = peak_thin ((0:9999)', zeros (10000, 0));
assert (size (a), [4000 1]);
assert (size (b), [4000 0]);
assert (a(1:4)', [0 2 5 7]);

% NaN in y: a NaN takes over the running minimum and maximum and the next
% value replaces it, so a NaN in an interval's last row is both results.
y = (1:10000)' + 100;
y(1:5) = [5 1 NaN 7 3];
y(6:10) = [4 8 2 6 NaN];
[~, b] = peak_thin ((0:9999)', y);
assert (b(1:2)', [3 7]);
assert (all (isnan (b(3:4))));
assert (b(5:6)', [111 115]);

% NaN, infinities and zeros of both signs scattered through long intervals
% (2w = 50 rows), where the extremes are searched in wide steps: the results
% must still be those of the scan in row order.
m = 100000;
y = randn (m, 3);
y(randperm (numel (y), 3000)) = NaN;
y(randperm (numel (y), 3000)) = Inf;
y(randperm (numel (y), 3000)) = -Inf;
y(:, 3) = round (y(:, 3));
y(randperm (numel (y), 30000)) = -0;
check_against_reference ((1:m)', y, "NaN, Inf and signed zeros in y");
% Columns whose extremes are mostly zeros of either sign.
z = ones (m, 2);
z(:, 2) = -1;
z(rand (m, 2) < 0.3) = 0;
z(rand (m, 2) < 0.2) = -0;
check_against_reference ((1:m)', z, "zero extremes");
% Of two equal extremes the first one stays: +0 before -0 and the other way.
y = ones (m, 1);
y(1:4) = [0 -0 2 0];
y(51:53) = [-0 0 -1];
y(101:150) = -1;
y(101:103) = [-1 -0 0];
[~, b] = peak_thin ((1:m)', y);
assert (1 ./ b(1:6)', [Inf 0.5 -1 1 -1 -Inf]);

% The inputs are the caller's and stay as they were.
x = (0:9999)';
y = randn (10000, 2);
x0 = x;
y0 = y;
[~, ~] = peak_thin (x, y);
assert (isequal (x, x0) && isequal (y, y0));

printf ("peak_thin thinning checks passed\n");
