# Where `cmake --install` puts things, decided once. Every path is relative to
# the prefix chosen at install time (`--prefix`, or /usr for the Debian
# package), so nothing installed may hold the configure-time prefix: the
# pkg-config files and the launcher find the tree from where they lie.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(VORTAN_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/vortan")
set(VORTAN_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/vortan")
set(VORTAN_INSTALL_MEXDIR "${VORTAN_INSTALL_DATADIR}/mex")
set(VORTAN_INSTALL_LIBEXECDIR "${CMAKE_INSTALL_LIBEXECDIR}/vortan")
set(VORTAN_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# The sanitizer build's static libraries hold instrumented code, so whatever
# links one needs the sanitizer runtimes as well.
set(VORTAN_STATIC_LINK_EXTRA "")
if(VORTAN_SANITIZE)
  set(VORTAN_STATIC_LINK_EXTRA -fsanitize=address,undefined)
endif()

# vortan_install_pkgconfig(<name> DESCRIPTION <text> LIBS <flags...> [REQUIRES <modules...>])
#
# Writes and installs <name>.pc. The prefix is found from the .pc file's own
# folder (${pcfiledir}), so the file is right wherever the tree was installed.
function(vortan_install_pkgconfig name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "LIBS;REQUIRES" ${ARGN})
  file(RELATIVE_PATH up "/${VORTAN_INSTALL_PKGCONFIGDIR}" "/")
  string(REGEX REPLACE "/$" "" up "${up}")
  string(JOIN " " libs ${ARG_LIBS})
  string(JOIN ", " requires ${ARG_REQUIRES})
  set(pc "${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc")
  file(WRITE "${pc}"
    "prefix=\${pcfiledir}/${up}\n"
    "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n"
    "includedir=\${prefix}/${VORTAN_INSTALL_INCLUDEDIR}\n"
    "\n"
    "Name: ${name}\n"
    "Description: ${ARG_DESCRIPTION}\n"
    "Version: ${PROJECT_VERSION}\n"
    "Requires: ${requires}\n"
    "Libs: -L\${libdir} ${libs}\n"
    "Cflags: -I\${includedir}\n")
  install(FILES "${pc}" DESTINATION "${VORTAN_INSTALL_PKGCONFIGDIR}")
endfunction()
