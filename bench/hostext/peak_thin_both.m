function x_new = peak_thin_both (x, y)
  % Calls peak_thin with both results taken, as a plotting script does.
  [x_new, ~] = peak_thin (x, y);
end
