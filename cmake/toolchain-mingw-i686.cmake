# Cross build of the 32-bit Windows DLL with Debian's MinGW-w64 compiler
# (package g++-mingw-w64-i686). The -posix variant is required: the -win32
# one has no std::mutex or std::thread, which GoogleTest needs.
#
# Header-only Boost and RapidJSON come from the build machine's packages
# through a staging folder of symlinks (cmake/KeldaDependencies.cmake); the
# build machine's whole include folder never reaches the cross compiler.
# Cross-built programs run under Wine through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KELDA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KELDA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELDA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELDA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KELDA_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KELDA_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${KELDA_MINGW_TRIPLET}-objdump CACHE FILEPATH "")

# KELDA_WINDOWS_DEPS_PREFIX: the libraries scripts/windows-deps.sh
# cross-builds (oneTBB, libcsv), searched after the compiler's own.
set(CMAKE_FIND_ROOT_PATH /usr/${KELDA_MINGW_TRIPLET})
if(KELDA_WINDOWS_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KELDA_WINDOWS_DEPS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every binary carries its own C++ runtime, so it needs no MinGW DLL beside
# it and imports only the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
