% design_fields (path): loads a design file the way any Octave user would and
% prints varlist's class and size, then each field's name, class, size and
% value (texts as they are, numbers to 17 digits), one tab-separated line each.
function design_fields (path)
  s = load (path);
  v = s.varlist;
  printf ("varlist\t%s\t%d\t%d\n", class (v), rows (v), columns (v));
  names = fieldnames (v);
  for i = 1:numel (names)
    x = v.(names{i});
    if (ischar (x))
      t = x;
    else
      t = sprintf ("%.17g", x);
    endif
    printf ("%s\t%s\t%d\t%d\t%s\n", names{i}, class (x), rows (x), columns (x), t);
  endfor
endfunction
