# Runs one command of the real `kelda` binary and compares its standard
# output, standard error and exit status with the golden files
# GOLDEN.stdout, GOLDEN.stderr and GOLDEN.exit.
#
#   -DCOMMAND=<exe;args...>  the command, as a CMake list
#   -DWORKDIR=<dir>          where it runs; inputs are named relative to it
#   -DGOLDEN=<path prefix>   the golden files
#   -DSTDIN=<file>           optional standard input
#   -DFILES=<actual=golden;...>  optional further files to compare
#   -DSCRUB=<text=label;...> optional: texts replaced before comparing
#                            (machine-specific paths)
#   -DSTDERR_CONTAINS=<text;...>  optional: instead of GOLDEN.stderr, texts
#                            that standard error must contain (for messages
#                            that another command's report fills in)
#
# With the environment variable KELDA_UPDATE_GOLDEN=1 the golden files are
# rewritten from this run instead.
cmake_minimum_required(VERSION 3.22)

set(input_args)
if(STDIN)
  set(input_args INPUT_FILE ${STDIN})
endif()
execute_process(COMMAND ${COMMAND}
  WORKING_DIRECTORY ${WORKDIR}
  ${input_args}
  OUTPUT_VARIABLE actual_stdout
  ERROR_VARIABLE actual_stderr
  RESULT_VARIABLE actual_exit)

function(scrub text_var)
  set(text "${${text_var}}")
  foreach(pair IN LISTS SCRUB)
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} from)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${pair}" ${after} -1 to)
    if(from STREQUAL "")
      continue()
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  # What differs from run to run in a summary: times and rates, the build's
  # commit and version, and the release fingerprint (which follows the
  # sample data).
  string(REGEX REPLACE "( spells? in )[0-9.]+ s \\([0-9,]+ spells/s\\)" "\\1@TIME@" text "${text}")
  string(REGEX REPLACE "\"(elapsedSeconds|prepareSeconds|spellsPerSecond)\": [-0-9.eE+]+"
         "\"\\1\": \"@TIME@\"" text "${text}")
  string(REGEX REPLACE "\"(commit|version|versionText)\": \"[^\"]*\"" "\"\\1\": \"@BUILD@\""
         text "${text}")
  string(REPEAT "[0-9a-f]" 64 sha256)
  string(REGEX REPLACE "${sha256}" "@SHA256@" text "${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

scrub(actual_stdout)
scrub(actual_stderr)

set(pairs "${GOLDEN}.stdout=actual_stdout" "${GOLDEN}.stderr=actual_stderr"
          "${GOLDEN}.exit=actual_exit")
set(actual_exit "${actual_exit}\n")

set(failures "")
set(update "$ENV{KELDA_UPDATE_GOLDEN}")

function(check_text golden actual_text what)
  if(update)
    file(WRITE ${golden} "${actual_text}")
    return()
  endif()
  if(NOT EXISTS ${golden})
    set(failures "${failures}\nmissing golden file ${golden}" PARENT_SCOPE)
    return()
  endif()
  file(READ ${golden} expected)
  if(NOT expected STREQUAL actual_text)
    set(failures "${failures}\n${what} differs from ${golden}:\n--- expected\n${expected}\n--- actual\n${actual_text}" PARENT_SCOPE)
  endif()
endfunction()

check_text(${GOLDEN}.stdout "${actual_stdout}" "standard output")
if(STDERR_CONTAINS)
  foreach(text IN LISTS STDERR_CONTAINS)
    string(FIND "${actual_stderr}" "${text}" at)
    if(at EQUAL -1)
      set(failures "${failures}\nstandard error lacks \"${text}\":\n${actual_stderr}")
    endif()
  endforeach()
else()
  check_text(${GOLDEN}.stderr "${actual_stderr}" "standard error")
endif()
check_text(${GOLDEN}.exit "${actual_exit}" "exit status")

foreach(pair IN LISTS FILES)
  string(FIND "${pair}" "=" at)
  string(SUBSTRING "${pair}" 0 ${at} actual_file)
  math(EXPR after "${at} + 1")
  string(SUBSTRING "${pair}" ${after} -1 golden_file)
  if(NOT EXISTS ${actual_file})
    set(failures "${failures}\n${actual_file} was not written")
    continue()
  endif()
  file(READ ${actual_file} content)
  scrub(content)
  check_text(${golden_file} "${content}" "${actual_file}")
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
