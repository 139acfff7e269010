# Release packages from the install rules, made by cpack in a configured
# build folder (scripts/package.sh runs it):
#   Linux    kelda_<version>_<arch>.deb and kelda-<version>-Linux.tar.gz
#   Windows  kelda-<version>-win32.zip, flat, for unzipping beside a host
# Included after every install rule of the project.
set(CPACK_PACKAGE_NAME kelda)
set(CPACK_PACKAGE_VENDOR "KELDA developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "KELDA 2022/23 grouping plug-in, its host header and the kelda batch tool")
set(CPACK_PACKAGE_DESCRIPTION
    "The plug-in groups hospital spells under the KELDA 2022/23 rules, from a folder of enciphered reference data. The package holds the shared library, its C header, a CMake package and a pkg-config file for hosts, and the kelda program, which groups JSON-lines or CSV extracts on all cores.")
set(CPACK_PACKAGE_CONTACT "KELDA developers <kelda@example.org>")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_PACKAGE_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kelda-${CPACK_PACKAGE_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The cross toolchain's strip, not the build machine's.
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from the libraries the binaries link (libtbb12, libcsv3, ...);
  # the plug-in library itself is in the package.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/plugin)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()

include(CPack)
