# Host extensions are built with Octave's mkoctfile --mex; see vortan_add_mex.
