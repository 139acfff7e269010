# The layering check on a copy of the sources, each case adding one file:
# a forbidden include in every spelling the compiler takes must fail the
# check, naming the folder used; allowed spellings must pass. Run as:
#   cmake -DROOT=<repository> -DWORK=<scratch folder> -P layering_violations_test.cmake
cmake_minimum_required(VERSION 3.22)
set(check ${ROOT}/cmake/CheckLayering.cmake)
set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
foreach(top src include tools)
  file(COPY ${ROOT}/${top} DESTINATION ${tree}
       FILES_MATCHING PATTERN "*.h" PATTERN "*.cc" PATTERN "*.c")
endforeach()

# A header of `folder`, so that the cases survive renames.
function(some_header folder out)
  file(GLOB headers RELATIVE ${tree}/${folder} ${tree}/${folder}/*.h)
  list(SORT headers)
  list(GET headers 0 header)
  set(${out} ${header} PARENT_SCOPE)
endfunction()
some_header(src/modes modes_h)
some_header(src/rules rules_h)
some_header(src/refdata refdata_h)
some_header(src/model model_h)
some_header(tools/kelda/data data_tool_h)

# folder | text of the added file | what the check's output must hold (empty: passes)
set(cases
  "src/model|#include \"modes/${modes_h}\"|src/model may not use src/modes"
  "src/rules|#include \"../modes/${modes_h}\"|src/rules may not use src/modes"
  "src/refdata|#include <modes/${modes_h}>|src/refdata may not use src/modes"
  "src/validation|#  include \"modes/${modes_h}\"|src/validation may not use src/modes"
  "src/protocol|\t# include \"refdata/${refdata_h}\"|src/protocol may not use src/refdata"
  "src/modes|#include \"kelda/kelda_2223.h\"|src/modes may not use include/kelda"
  "include/kelda|#include \"model/${model_h}\"|include/kelda may not use src/model"
  "tools/kelda/host|#include \"refdata/${refdata_h}\"|tools/kelda/host may not use src/refdata"
  "tools/kelda/host|#include <refdata/${refdata_h}>|tools/kelda/host may not use src/refdata"
  "tools/kelda/host|#include \"../../../src/refdata/${refdata_h}\"|tools/kelda/host may not use src/refdata"
  "tools/kelda/host|#include \"${data_tool_h}\"|tools/kelda/host may not use tools/kelda/data"
  "tools/kelda/data|#include \"modes/${modes_h}\"|tools/kelda/data may not use src/modes"
  "src/unlisted|#include <vector>|src/unlisted/ holds sources but has no line"
  "src/modes|#include \"../rules/${rules_h}\"\n  #  include <refdata/${refdata_h}>\n#include <vector>|"
  "tools/kelda/host|#include \"kelda/kelda_2223.h\"\n#include <CLI/CLI.hpp>|")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 folder)
  list(GET fields 1 text)
  list(LENGTH fields count)
  set(expected "")
  if(count GREATER 2)
    list(GET fields 2 expected)
  endif()
  set(probe ${tree}/${folder}/layering_probe.h)
  file(WRITE ${probe} "${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${check}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(REMOVE ${probe})
  if(expected STREQUAL "")
    if(NOT code EQUAL 0)
      string(APPEND failures "case ${index} (${folder}): should pass, failed:\n${output}\n")
    endif()
  else()
    string(FIND "${output}" "${expected}" at)
    if(code EQUAL 0 OR at EQUAL -1)
      string(APPEND failures
        "case ${index} (${folder}: ${text}): expected a failure naming \"${expected}\", got exit ${code}:\n${output}\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${tree}/src/unlisted)

# A folder of the table that vanished.
file(REMOVE_RECURSE ${tree}/tools/kelda/data)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${check}
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(FIND "${output}" "tools/kelda/data/ has a line" at)
if(code EQUAL 0 OR at EQUAL -1)
  string(APPEND failures "vanished folder: expected a failure, got exit ${code}:\n${output}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
