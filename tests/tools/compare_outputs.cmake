# Runs two `kelda group` commands that must write the same output file, for
# instance on one thread and on eight, and fails when the files differ or
# either command fails.
#   -DFIRST=<exe;args...> -DSECOND=<exe;args...> -DFIRST_OUT=<file> -DSECOND_OUT=<file>
#   -DWORKDIR=<dir> -DEXIT=<expected exit status of both>
cmake_minimum_required(VERSION 3.22)
foreach(which FIRST SECOND)
  file(REMOVE ${${which}_OUT})
  execute_process(COMMAND ${${which}} WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE status ERROR_VARIABLE messages)
  if(NOT status STREQUAL "${EXIT}")
    message(FATAL_ERROR "${${which}}\nexited ${status}, expected ${EXIT}:\n${messages}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FIRST_OUT} ${SECOND_OUT}
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${FIRST_OUT} and ${SECOND_OUT} differ")
endif()
file(SIZE ${FIRST_OUT} size)
if(size EQUAL 0)
  message(FATAL_ERROR "${FIRST_OUT} is empty")
endif()
