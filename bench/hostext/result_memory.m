function m = result_memory (rows, columns, arrays)
  % Octave's zeros() of ARRAYS result matrices of ROWS x COLUMNS: the memory
  % an extension's result must end up in. Octave pages it in 4 KiB at a time
  % and an extension cannot hand back memory of its own without Octave
  % copying it, so this is the least a load of those values into Octave can
  % cost.
  m = cell (arrays, 1);
  for i = 1:arrays
    m{i} = zeros (rows, columns);
  end
end
