# `cmake --install`: the plug-in library under the name hosts load
# (libkelda_2223.so; KELDA_2223.dll with its import library on Windows),
# the host header, the kelda program, and two ways for other projects to
# find them:
#   find_package(kelda_2223)  imported target kelda::kelda_2223
#   pkg-config kelda_2223
# Both carry PROJECT_VERSION, and both are relocatable: the prefix given to
# `cmake --install --prefix` may differ from the configured one.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(kelda_package kelda_2223)
set(kelda_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${kelda_package})

# No VERSION or SOVERSION: hosts load the library by its plain name.
install(TARGETS kelda_2223 EXPORT kelda_2223_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/kelda/kelda_2223.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelda)

if(KELDA_BUILD_TOOLS)
  # The installed program finds the installed library beside it.
  file(RELATIVE_PATH kelda_bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(kelda PROPERTIES INSTALL_RPATH "$ORIGIN/${kelda_bin_to_lib}")
  install(TARGETS kelda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT kelda_2223_targets
  NAMESPACE kelda::
  FILE ${kelda_package}Targets.cmake
  DESTINATION ${kelda_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kelda_2223Config.cmake.in
  ${PROJECT_BINARY_DIR}/${kelda_package}Config.cmake
  INSTALL_DESTINATION ${kelda_cmake_dir})
# The plug-in's interface changes only with its major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${kelda_package}ConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${kelda_package}Config.cmake
              ${PROJECT_BINARY_DIR}/${kelda_package}ConfigVersion.cmake
  DESTINATION ${kelda_cmake_dir})

# pkg-config: the prefix is found from the .pc file's own place.
file(RELATIVE_PATH kelda_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" kelda_pc_to_prefix "${kelda_pc_to_prefix}")
get_target_property(kelda_pc_library kelda_2223 OUTPUT_NAME)
if(NOT kelda_pc_library)
  set(kelda_pc_library kelda_2223)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelda_2223.pc.in
  ${PROJECT_BINARY_DIR}/${kelda_package}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${kelda_package}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Binary packages from these rules (the same version, from project()):
# cmake/KeldaPackaging.cmake, included after every install rule.
