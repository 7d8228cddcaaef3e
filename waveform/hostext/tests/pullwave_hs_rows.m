function [flat, table] = pullwave_hs_rows (sweep, rows, cols, params)
  % [FLAT, TABLE] = pullwave_hs_rows (SWEEP, ROWS, COLS, PARAMS): the values
  % of one sweep of a test file, exact in 32-bit floats: row j, column k holds
  % 1000 * SWEEP + j + k / 8 (both from 0).  TABLE is ROWS x COLS; FLAT is the
  % sweep as the file holds it, the parameter values PARAMS first.
  if (nargin < 4)
    params = [];
  end
  [k, j] = meshgrid (0:cols-1, 0:rows-1);
  table = 1000 * sweep + j + k / 8;
  flat = [params(:)', reshape(table', 1, [])];
end
