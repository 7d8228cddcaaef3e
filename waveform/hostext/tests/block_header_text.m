function text = block_header_text (names, version, title)
  % block_header_text (NAMES, VERSION, TITLE): the header text of a block-format
  % result file with the signals NAMES (a cell array, the independent variable
  % first): the signal count in positions 0-3, zero counts of further signals
  % and sweep parameters, the version in 16-19 and the title after four blanks,
  % blanks up to position 264, one type code "1" per signal, the names, and the
  % end-of-header mark.  VERSION is 9601 or 9602 (or any other number, to make
  % a file that must be refused); TITLE defaults to the simulator's own.
  if (nargin < 3)
    title = "Output Signals from C++ Simulation.";
  end
  n = numel (names);
  text = sprintf ("%4d%4d%4d%4d%4d    %s", n, 0, 0, 0, version, title);
  text(end+1:264) = " ";
  text = [text, repmat("1 ", 1, n), strjoin(names, "  "), "    $&%#    "];
end
