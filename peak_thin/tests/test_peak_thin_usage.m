% Argument checks of peak_thin: every usage error with its exact text, and the
% order in which the checks run (the first failed check decides the message).
1;

usage = "peak_thin: Error in usage - should be:  [x_new,y_new] = peak_thin([x,y])";
x_not_double = "peak_thin: Error: x must be double valued matrix";
y_not_double = "peak_thin: Error: y must be double valued matrix";
no_outputs = "peak_thin: Error: missing output variable(s).  Usage:  [x_new,y_new] = peak_thin([x,y])";
% The host drops the trailing newline of a message when it raises it.
x_dims = "peak_thin: Error: number of dimensions of x must be 2!";
y_dims = "peak_thin: Error: number of dimensions of y must be 2!";
rows_differ = "peak_thin: Error: number of dimensions of x and y must be the same!";

x = (0:9999)';
y = sin (x);

% {outputs wanted, arguments, expected message}
cases = {
  2, {},                                usage
  2, {x},                               usage
  2, {x, y, y},                         usage
  0, {x},                               usage
  2, {int32(x), y},                     x_not_double
  2, {single(x), y},                    x_not_double
  2, {uint8(x), single(y)},             x_not_double
  2, {"abc", y},                        x_not_double
  2, {x > 5, y},                        x_not_double
  2, {sparse(x), y},                    x_not_double
  2, {x, int16(y)},                     y_not_double
  2, {x, single(y)},                    y_not_double
  2, {x, sparse(y)},                    y_not_double
  1, {single(x), y},                    x_not_double
  1, {x, single(y)},                    y_not_double
  0, {x, y},                            no_outputs
  1, {x, y},                            no_outputs
  3, {x, y},                            no_outputs
  1, {zeros(4,2,2), zeros(4,2,2)},      no_outputs
  2, {zeros(4,2,2), y},                 x_dims
  2, {zeros(4,2,2), zeros(3,2,2)},      x_dims
  2, {x, zeros(10000,2,2)},             y_dims
  2, {zeros(4,1), zeros(4,2,2)},        y_dims
  2, {x, y(1:end-1)},                   rows_differ
  2, {zeros(9001,1), zeros(9000,3)},    rows_differ
};

for i = 1:rows (cases)
  [nout, args, expected] = cases{i, :};
  try
    expect_error (@() call_with_outputs (nout, @peak_thin, args{:}), expected);
  catch err
    error ("case %d: %s", i, err.message);
  end
end

% Row vectors are 1 x m: one row, so they are never thinned and raise nothing.
[a, b] = peak_thin (x', y');
assert (a, -1);
assert (b, -1);

printf ("peak_thin usage checks passed\n");
