# Third-party code comes from the system's packages; nothing is vendored.
find_package(Boost 1.74 REQUIRED)
find_package(RapidJSON QUIET CONFIG)
find_path(KELDA_RAPIDJSON_INCLUDE_DIR rapidjson/document.h
  HINTS ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
if(NOT KELDA_RAPIDJSON_INCLUDE_DIR)
  message(FATAL_ERROR "RapidJSON headers not found (Debian: rapidjson-dev)")
endif()
add_library(kelda_rapidjson INTERFACE)
target_include_directories(kelda_rapidjson SYSTEM INTERFACE ${KELDA_RAPIDJSON_INCLUDE_DIR})
# Parsing is iterative; the writer never asserts on our own calls in release builds.
target_compile_definitions(kelda_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

add_library(kelda_boost INTERFACE)
target_link_libraries(kelda_boost INTERFACE Boost::headers)
