# Release packages from the install rules, made by cpack in a configured
# build folder (scripts/package.sh runs it):
#   Linux    kelda_<version>_<arch>.deb and kelda-<version>-Linux.tar.gz
#   Windows  kelda-<version>-win32.zip, flat, for unzipping beside a host
# Included after every install rule of the project.
# What the Windows zip holds besides the project's own install rules (the
# DLL, kelda.exe, the header): libcsv's DLL, README.txt, the enciphered
# sample data, the examples, and the licences of what the binaries link,
# with libcsv's source.
function(kelda_windows_package_files)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/README.txt readme)
  string(REPLACE "@KELDA_PACKAGE_VERSION@" "${PROJECT_VERSION}" readme "${readme}")
  # The Debian source package libcsv-3.dll was built from, as windows-deps.sh
  # recorded it ("libcsv 3.0.3+dfsg-6").
  set(libcsv_source "libcsv")
  if(KELDA_WINDOWS_DEPS_SOURCE_DIR AND EXISTS ${KELDA_WINDOWS_DEPS_SOURCE_DIR}/debian-source-package)
    file(STRINGS ${KELDA_WINDOWS_DEPS_SOURCE_DIR}/debian-source-package libcsv_source LIMIT_COUNT 1)
  endif()
  string(REPLACE "@KELDA_LIBCSV_SOURCE_PACKAGE@" "${libcsv_source}" readme "${readme}")
  # Notepad before Windows 10 shows a file of LF line ends as one line.
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/README.txt "${readme}")
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .)
  get_property(sample_dir GLOBAL PROPERTY KELDA_SAMPLE_DATA_DIR)
  if(sample_dir)
    install(DIRECTORY ${sample_dir} DESTINATION sample-data)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/data/examples/spells.jsonl
                ${PROJECT_SOURCE_DIR}/data/examples/episodes.csv
          DESTINATION examples)
  set(copyrights "rapidjson=rapidjson-dev" "mingw-w64=mingw-w64-common"
                 "gcc-runtime=gcc-mingw-w64-base")
  if(TARGET kelda)
    install(FILES ${KELDA_LIBCSV_DLL} DESTINATION .)
    install(DIRECTORY ${KELDA_WINDOWS_DEPS_LICENSE_DIR}/onetbb ${KELDA_WINDOWS_DEPS_LICENSE_DIR}/libcsv
            DESTINATION licenses)
    install(DIRECTORY ${KELDA_WINDOWS_DEPS_SOURCE_DIR}/ DESTINATION licenses/libcsv)
    list(APPEND copyrights "cli11=libcli11-dev" "zlib=libz-mingw-w64-dev")
  endif()
  # The build machine's Debian copyright files of the header-only libraries
  # and of the compiler's runtime, all linked in statically. (Boost's
  # licence asks for no notice in binaries.)
  foreach(pair IN LISTS copyrights)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 package)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${copyright} not found (Debian: ${package})")
    endif()
    install(FILES ${copyright} DESTINATION licenses/${name})
  endforeach()
endfunction()

set(CPACK_PACKAGE_NAME kelda)
set(CPACK_PACKAGE_VENDOR "KELDA developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "KELDA 2022/23 grouping plug-in, its host header and the kelda batch tool")
# Line breaks as a Debian control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "The plug-in groups hospital spells under the KELDA 2022/23 rules, from a\n"
    "folder of enciphered reference data. The package holds the shared library,\n"
    "its C header, a CMake package and a pkg-config file for hosts, and the\n"
    "kelda program, which groups JSON-lines or CSV extracts on all cores.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "KELDA developers <kelda@example.org>")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_PACKAGE_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
endif()

if(WIN32)
  kelda_windows_package_files()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kelda-${CPACK_PACKAGE_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from the libraries the binaries link (libtbb12, libcsv3, ...);
  # the plug-in library itself is in the package, without a soname (hosts
  # load it by its plain name), so it gets no shlibs entry.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/plugin)
endif()

include(CPack)
