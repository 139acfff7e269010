# cmake --install into WORK/prefix, then: the installed files are there under
# the names hosts and build systems look for, the installed kelda runs and
# reports the package version, and a consumer builds and runs against the
# tree through find_package(kelda_2223) and through pkg-config.
cmake_minimum_required(VERSION 3.22)
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed (exit ${code}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(file
    ${LIBDIR}/libkelda_2223.so
    include/kelda/kelda_2223.h
    ${BINDIR}/kelda
    ${LIBDIR}/cmake/kelda_2223/kelda_2223Config.cmake
    ${LIBDIR}/cmake/kelda_2223/kelda_2223ConfigVersion.cmake
    ${LIBDIR}/pkgconfig/kelda_2223.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(IS_SYMLINK ${prefix}/${LIBDIR}/libkelda_2223.so)
  message(FATAL_ERROR "libkelda_2223.so is installed as a link, not as the library")
endif()

# The package version, the plug-in's fixed numbers, the commit when known.
run("installed kelda --version" ${prefix}/${BINDIR}/kelda --version)
set(expected "kelda ${VERSION} (plug-in KELDA_2223 1.1")
if(COMMIT)
  string(APPEND expected ", commit ${COMMIT}")
endif()
if(NOT out STREQUAL "${expected})\n")
  message(FATAL_ERROR "installed kelda --version printed\n${out}expected\n${expected})")
endif()

# find_package: the consumer asks for exactly the installed version.
run("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DKELDA_EXPECTED_VERSION=${VERSION})
run("consumer build" ${CMAKE_COMMAND} --build ${WORK}/consumer)
run("consumer (find_package)" ${WORK}/consumer/consumer)

# pkg-config, as a build system without CMake uses it.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config --modversion" ${PKG_CONFIG} --modversion kelda_2223)
string(STRIP "${out}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config reports version ${pc_version}, expected ${VERSION}")
endif()
run("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs kelda_2223)
separate_arguments(flags UNIX_COMMAND "${out}")
run("consumer compile (pkg-config)" ${C_COMPILER} ${CONSUMER}/consumer.c ${flags}
    -Wl,-rpath,${prefix}/${LIBDIR} -o ${WORK}/consumer_pkg_config)
run("consumer (pkg-config)" ${WORK}/consumer_pkg_config)
