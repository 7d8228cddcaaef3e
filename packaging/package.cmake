# The Debian package: `cpack -G DEB` in the build folder makes one .deb of
# everything `cmake --install` puts down, under /usr. The shared libraries the
# programs link are found by dpkg-shlibdeps; what they load by name at run
# time is listed by hand: Qt's platform plugins (no window without them) and
# the font the plots are drawn with. The extensions are plug-ins without a
# SONAME, which CPack notes while it writes the shlibs file of the libraries.
set(VORTAN_PACKAGE_MAINTAINER "Vortan developers <vortan@localhost>" CACHE STRING
    "Maintainer field of the Debian package")

find_program(VORTAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
add_feature_info(debian_package VORTAN_DPKG_SHLIBDEPS
  "cpack -G DEB with computed dependencies (dpkg-dev, file)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vortan")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Vortan PLL loop designer, waveform readers for Octave and C, run checkers")
# One string: a ";" would split it into a CMake list.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The desktop and scripting side of the Vortan circuit and system simulation suite. "
    "loop_designer designs PLL loop filters and plots their poles and zeros, transfer, "
    "step response and phase noise. The Octave extensions pullwave, pullwave_vortan and "
    "peak_thin, the C libraries binwave_lib and rawwave_lib and the Python module "
    "vortan_wave (with the vortan-wave command, which summarises many result files "
    "on a dask cluster) load simulation results. The Python module vortan_loop runs "
    "loop_designer's engine from scripts, with the vortan-loop command for part "
    "tolerances by Monte Carlo on one machine or a dask cluster. "
    "ngspice_logscan and verilator_gate check runs, and fastusb is a static USB bulk "
    "streaming engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORTAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# vortan_wave's native half is built for one Python version; numpy is what
# its arrays are. pandas (tables, summaries), matplotlib (plot), dask's
# distributed (summaries on a cluster) and tqdm (progress) are wanted by
# parts of it only, and imported when used.
set(python_depends "")
if(VORTAN_WAVE_PYTHON_VERSION)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" minor "${VORTAN_WAVE_PYTHON_VERSION}")
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1" major "${VORTAN_WAVE_PYTHON_VERSION}")
  math(EXPR next "${minor} + 1")
  set(python_depends ", python3 (>= ${VORTAN_WAVE_PYTHON_VERSION}~), python3 (<< ${major}.${next}), python3-numpy")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core${python_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "octave, python3-pandas, python3-matplotlib, python3-distributed, python3-tqdm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, libusb-dev, ngspice")
include(CPack)
