# Third-party code comes from the system's packages; nothing is vendored.
if(CMAKE_CROSSCOMPILING)
  # Boost and RapidJSON are header-only, so the cross build borrows the build
  # machine's copies: a staging folder of symlinks to just those two, so that
  # no other native header can shadow the target's own.
  set(KELDA_HOST_INCLUDE_DIR /usr/include CACHE PATH
    "Build machine's include folder holding boost/ and rapidjson/")
  set(kelda_staging_include ${PROJECT_BINARY_DIR}/sysroot-include)
  file(MAKE_DIRECTORY ${kelda_staging_include})
  foreach(kelda_header_dir boost rapidjson)
    if(NOT EXISTS ${KELDA_HOST_INCLUDE_DIR}/${kelda_header_dir})
      message(FATAL_ERROR "${KELDA_HOST_INCLUDE_DIR}/${kelda_header_dir} not found "
                          "(Debian: libboost-dev, rapidjson-dev)")
    endif()
    file(CREATE_LINK ${KELDA_HOST_INCLUDE_DIR}/${kelda_header_dir}
         ${kelda_staging_include}/${kelda_header_dir} SYMBOLIC)
  endforeach()
  file(STRINGS ${kelda_staging_include}/boost/version.hpp kelda_boost_version
       REGEX "^#define BOOST_VERSION [0-9]+$")
  string(REGEX REPLACE ".* " "" kelda_boost_version "${kelda_boost_version}")
  if(kelda_boost_version LESS 107400)
    message(FATAL_ERROR "Boost 1.74 or newer needed, found ${kelda_boost_version}")
  endif()
  set(KELDA_RAPIDJSON_INCLUDE_DIR ${kelda_staging_include})
else()
  find_package(Boost 1.74 REQUIRED)
  find_package(RapidJSON QUIET CONFIG)
  find_path(KELDA_RAPIDJSON_INCLUDE_DIR rapidjson/document.h
    HINTS ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
endif()
if(NOT KELDA_RAPIDJSON_INCLUDE_DIR)
  message(FATAL_ERROR "RapidJSON headers not found (Debian: rapidjson-dev)")
endif()
add_library(kelda_rapidjson INTERFACE)
target_include_directories(kelda_rapidjson SYSTEM INTERFACE ${KELDA_RAPIDJSON_INCLUDE_DIR})
# Parsing is iterative; the writer never asserts on our own calls in release builds.
target_compile_definitions(kelda_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

add_library(kelda_boost INTERFACE)
if(CMAKE_CROSSCOMPILING)
  target_include_directories(kelda_boost SYSTEM INTERFACE ${kelda_staging_include})
else()
  target_link_libraries(kelda_boost INTERFACE Boost::headers)
endif()
