% parts_inputs_resave (in, out, bad): prints the parts inputs of the design
% file `in` as any Octave user sees them (name and text, one tab-separated
% line each), then saves the design again with Kv changed (-mat7-binary, to
% out) and with parts_inputs replaced by a number (-v6, to bad).
function parts_inputs_resave (in, out, bad)
  s = load (in);
  varlist = s.varlist;
  parts_inputs = s.parts_inputs;
  printf ("%s\t%d\t%d\n", class (parts_inputs), rows (parts_inputs), columns (parts_inputs));
  names = fieldnames (parts_inputs);
  for i = 1:numel (names)
    printf ("%s\t%s\n", names{i}, parts_inputs.(names{i}));
  endfor
  parts_inputs.kv = "45e6";
  save ("-mat7-binary", out, "varlist", "parts_inputs");
  parts_inputs = 3;
  save ("-v6", bad, "varlist", "parts_inputs");
endfunction
