function text = pullwave_hs_header (types, names, varargin)
  % pullwave_hs_header (TYPES, NAMES, ...): the header text of an HSPICE
  % post-format file: the counts in positions 0-11, the version in 16-19 and
  % the title after four blanks, blanks up to position 256, the type codes,
  % the names, the sweep parameter names and the end-of-header mark.  TYPES
  % and NAMES are cell arrays, the independent variable first.
  %
  % Options (name, value): "main" (number of main variables, default all),
  % "further" (default 0), "sweep_params" (default the number of sweep
  % names), "sweep_names" ({}), "version" ("9601"), "title".
  opts = struct ("main", numel (types), "further", 0, "sweep_params", [], ...
                 "sweep_names", {{}}, "version", "9601", "title", "* octave test circuit");
  for i = 1:2:numel (varargin)
    opts.(varargin{i}) = varargin{i+1};
  end
  if (isempty (opts.sweep_params))
    opts.sweep_params = numel (opts.sweep_names);
  end
  text = sprintf ("%04d%04d%04d%04d%s    %s", opts.main, opts.further, ...
                  opts.sweep_params, 0, opts.version, opts.title);
  text(end+1:256) = " ";
  text = [text, sprintf("       %s", types{:}), "\n", sprintf("%s    ", names{:}), ...
          sprintf("%s    ", opts.sweep_names{:}), "$&%#    "];
end
