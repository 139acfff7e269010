# What the Windows kelda.exe links, when cross-compiling for Windows:
#   zlib      static, Debian's libz-mingw-w64-dev;
#   CLI11     header-only, from the build machine's package (Debian:
#             libcli11-dev), through the staging folder of symlinks that
#             KeldaDependencies.cmake makes for Boost and RapidJSON, and a
#             generated package config, so find_package(CLI11) finds it;
#   oneTBB    static, and libcsv, as libcsv-3.dll beside kelda.exe, both
#             cross-built from Debian's source packages by
#             scripts/windows-deps.sh into KELDA_WINDOWS_DEPS_PREFIX (the
#             toolchain adds it to the search roots).

# kelda_windows_program(TARGET DESCRIPTION text): a Windows program of the
# tools as it ships: a version resource, no exports (the static TBB marks
# its own functions for export), and the DLLs it loads copied beside it, so
# that it runs from the build tree as from the zip. No-op elsewhere.
function(kelda_windows_program target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  kelda_add_version_resource(${target} DESCRIPTION "${ARG_DESCRIPTION}")
  target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  kelda_windows_dlls_beside(${target})
endfunction()

# kelda_windows_dlls_beside(TARGET): copies the DLLs a program of the tools
# loads (the plug-in, libcsv) beside it after each link. No-op elsewhere.
function(kelda_windows_dlls_beside target)
  if(NOT WIN32)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELDA_LIBCSV_DLL} $<TARGET_FILE:kelda_2223>
            $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

if(NOT (CMAKE_CROSSCOMPILING AND WIN32 AND KELDA_BUILD_TOOLS))
  return()
endif()

if(NOT KELDA_WINDOWS_DEPS_PREFIX OR NOT EXISTS ${KELDA_WINDOWS_DEPS_PREFIX}/lib/libtbb12.a)
  message(FATAL_ERROR "The cross-built oneTBB and libcsv are missing from "
                      "'${KELDA_WINDOWS_DEPS_PREFIX}': run scripts/windows-deps.sh first, "
                      "or configure with -DKELDA_BUILD_TOOLS=OFF for the DLL alone")
endif()

if(NOT EXISTS ${KELDA_HOST_INCLUDE_DIR}/CLI/CLI.hpp)
  message(FATAL_ERROR "${KELDA_HOST_INCLUDE_DIR}/CLI not found (Debian: libcli11-dev)")
endif()
file(CREATE_LINK ${KELDA_HOST_INCLUDE_DIR}/CLI ${kelda_staging_include}/CLI SYMBOLIC)
set(kelda_cli11_config_dir ${PROJECT_BINARY_DIR}/cross-packages/CLI11)
file(WRITE ${kelda_cli11_config_dir}/CLI11Config.cmake
"if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES \"${kelda_staging_include}\"
    INTERFACE_INCLUDE_DIRECTORIES \"${kelda_staging_include}\")
endif()
")
set(CLI11_DIR ${kelda_cli11_config_dir} CACHE PATH "CLI11 package config for the cross build" FORCE)

set(KELDA_LIBCSV_DLL ${KELDA_WINDOWS_DEPS_PREFIX}/bin/libcsv-3.dll)
set(KELDA_WINDOWS_DEPS_LICENSE_DIR ${KELDA_WINDOWS_DEPS_PREFIX}/share/licenses)
set(KELDA_WINDOWS_DEPS_SOURCE_DIR ${KELDA_WINDOWS_DEPS_PREFIX}/share/src)

# The static TBB's package config names Threads::Threads without finding it.
find_package(Threads REQUIRED)
# Debian's libz-mingw-w64-dev has both; kelda.exe takes the static libz.a,
# so it needs no zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
