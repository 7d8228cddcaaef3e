function dir = test_dir (name)
  % A fresh folder for the files one test writes, below the test's build
  % folder (VORTAN_TEST_TMP) or the system's temporary folder.
  base = getenv ("VORTAN_TEST_TMP");
  if (isempty (base))
    base = tempdir ();
  end
  dir = fullfile (base, name);
  if (exist (dir, "dir"))
    confirm_recursive_rmdir (false, "local");
    rmdir (dir, "s");
  end
  mkdir (dir);
end
