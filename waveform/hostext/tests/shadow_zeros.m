% shadow = shadow_zeros (dir): a folder inside dir holding a zeros.m that
% raises an error, for checking that an extension's own zeros() calls are not
% turned into the user's by the path. addpath it around the check.
function shadow = shadow_zeros (dir)
  shadow = fullfile (dir, "shadow");
  mkdir (shadow);
  fid = fopen (fullfile (shadow, "zeros.m"), "w");
  fputs (fid, "function z = zeros (varargin)\n  error (\"the user's zeros was called\");\nend\n");
  fclose (fid);
end
