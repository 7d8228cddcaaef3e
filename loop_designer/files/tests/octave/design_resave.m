% design_resave (in, out7, out6): changes four fields of the design in `in`
% and saves varlist again as Octave's own binary MAT-files: compressed
% (-mat7-binary) to out7 and uncompressed (-v6) to out6.
function design_resave (in, out7, out6)
  s = load (in);
  varlist = s.varlist;
  varlist.fo_value = ["2.5e6 " char([194 181])];   % a micro sign in UTF-8
  varlist.pll_order = 3;
  varlist.sd_old_radio = 4;
  varlist.xmin_value = "";
  save ("-mat7-binary", out7, "varlist");
  save ("-v6", out6, "varlist");
endfunction
