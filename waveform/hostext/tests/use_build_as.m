function use_build_as (mex_file, name, dir)
  % use_build_as (MEX_FILE, NAME, DIR): put a second build of an extension
  % (MEX_FILE) first on the path under the name the users call, NAME, from a
  % folder of its own below DIR, so a test calls it exactly as a user would.
  mex_dir = fullfile (dir, "mex");
  mkdir (mex_dir);
  target = fullfile (mex_dir, [name, ".mex"]);
  copyfile (mex_file, target);
  addpath (mex_dir);
  assert (strcmp (which (name), target), "%s: the build %s is not first on the path", name, mex_file);
end
