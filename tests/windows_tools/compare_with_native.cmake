# Runs one command line on the native kelda and on kelda.exe under Wine and
# fails unless both give the same exit status, standard output and standard
# error, and byte-identical output files.
#
#   -DNATIVE=<kelda>  -DWINDOWS=<kelda.exe>  -DEMULATOR=<wine-run.sh>
#   -DARGS=<args...>       the command line; @NAME@ at the start of an argument
#                          stands for a place of PLACES, @OUT@ for the side's
#                          own output folder
#   -DPLACES=<NAME=dir;...>
#   -DOUT=<dir>            gets native/ and windows/, one for each side
#   -DEXIT=<status>        the exit status both must give
#   -DSTDIN=<arg>          optional standard input (an argument like those above)
#   -DFILES=<name;...>     files each side writes in its output folder
#   -DENV=<VAR=value;...>  optional environment of both
#   -DWINDOWS_PATHS=ON     kelda.exe gets the places as Windows paths
#                          ("Z:\dir\file"), otherwise as they are
#
# Messages name the places in each side's spelling; they are compared with
# the places replaced by their names.
cmake_minimum_required(VERSION 3.22)

list(APPEND PLACES "OUT=")
function(spell_argument argument side result_var)
  set(result "${argument}")
  foreach(place IN LISTS PLACES)
    string(FIND "${place}" "=" at)
    string(SUBSTRING "${place}" 0 ${at} name)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${place}" ${after} -1 dir)
    if(name STREQUAL "OUT")
      set(dir ${OUT}/${side})
    endif()
    string(FIND "${result}" "@${name}@" start)
    if(NOT start EQUAL 0)
      continue()
    endif()
    string(REPLACE "@${name}@" "${dir}" result "${result}")
    if(side STREQUAL "windows" AND WINDOWS_PATHS)
      string(REPLACE "/" "\\" result "${result}")
      set(result "Z:${result}")
    endif()
  endforeach()
  set(${result_var} "${result}" PARENT_SCOPE)
endfunction()

# The text with each side's spelling of the places replaced by @NAME@.
function(scrub text_var side)
  set(text "${${text_var}}")
  foreach(place IN LISTS PLACES)
    string(FIND "${place}" "=" at)
    string(SUBSTRING "${place}" 0 ${at} name)
    spell_argument("@${name}@" ${side} spelled)
    string(REPLACE "${spelled}" "@${name}@" text "${text}")
  endforeach()
  # In a JSON document (the summary) a Windows path has its backslashes
  # doubled.
  if(side STREQUAL "windows" AND WINDOWS_PATHS)
    foreach(place IN LISTS PLACES)
      string(FIND "${place}" "=" at)
      string(SUBSTRING "${place}" 0 ${at} name)
      spell_argument("@${name}@" ${side} spelled)
      string(REPLACE "\\" "\\\\" escaped "${spelled}")
      string(REPLACE "${escaped}" "@${name}@" text "${text}")
    endforeach()
    # The rest of each such path, spelled with backslashes (doubled in
    # JSON); other backslashes (as in "D:\scratch" of a help text) stay.
    string(REGEX MATCHALL "@[A-Z_]+@[^ \n:;,\"']*" paths "${text}")
    list(REMOVE_DUPLICATES paths)
    foreach(path IN LISTS paths)
      string(REPLACE "\\\\" "/" slashed "${path}")
      string(REPLACE "\\" "/" slashed "${slashed}")
      string(REPLACE "${path}" "${slashed}" text "${text}")
    endforeach()
  endif()
  # A summary's times and rates differ from run to run.
  string(REGEX REPLACE "( spells? in )[0-9.]+ s \\([0-9,]+ spells/s\\)" "\\1@TIME@" text "${text}")
  string(REGEX REPLACE "\"(elapsedSeconds|prepareSeconds|spellsPerSecond)\": [-0-9.eE+]+"
         "\"\\1\": \"@TIME@\"" text "${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(side native windows)
  file(REMOVE_RECURSE ${OUT}/${side})
  file(MAKE_DIRECTORY ${OUT}/${side})
  # One argument a line: a CMake list cannot hold an argument that ends in
  # a backslash ("Z:\data\"), so the command goes through a file.
  if(side STREQUAL "native")
    set(command_lines "${NATIVE}\n")
  else()
    set(command_lines "${EMULATOR}\n${WINDOWS}\n")
  endif()
  foreach(argument IN LISTS ARGS)
    spell_argument("${argument}" ${side} spelled)
    string(APPEND command_lines "${spelled}\n")
  endforeach()
  file(WRITE ${OUT}/${side}.command "${command_lines}")
  set(input_args "")
  if(STDIN)
    spell_argument("${STDIN}" native stdin_file)
    set(input_args INPUT_FILE ${stdin_file})
  endif()
  # Wine turns the command line and file names into Windows's UTF-16 from
  # the locale's encoding, so the locale is a UTF-8 one whatever the
  # machine's (a fresh Debian has C).
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${ENV}
                          bash -c "mapfile -t command <\"$0\" && exec \"\${command[@]}\""
                          ${OUT}/${side}.command
    WORKING_DIRECTORY ${OUT}/${side}
    ${input_args}
    OUTPUT_FILE ${OUT}/${side}.stdout
    ERROR_FILE ${OUT}/${side}.stderr
    RESULT_VARIABLE ${side}_exit)
  file(READ ${OUT}/${side}.stdout ${side}_stdout)
  file(READ ${OUT}/${side}.stderr ${side}_stderr)
  scrub(${side}_stdout ${side})
  scrub(${side}_stderr ${side})
  if(NOT "${${side}_exit}" STREQUAL "${EXIT}")
    string(APPEND failures "\n${side} exited ${${side}_exit}, expected ${EXIT}:\n${${side}_stderr}")
  endif()
endforeach()

foreach(stream stdout stderr)
  if(NOT native_${stream} STREQUAL windows_${stream})
    string(APPEND failures "\n${stream} differs:\n--- native\n${native_${stream}}\n--- windows\n"
                           "${windows_${stream}}")
  endif()
endforeach()

foreach(name IN LISTS FILES)
  foreach(side native windows)
    if(NOT EXISTS ${OUT}/${side}/${name})
      string(APPEND failures "\n${side} did not write ${name}")
    endif()
  endforeach()
  if(name MATCHES "\\.json$")
    # A summary names the places and the time taken: compared scrubbed.
    foreach(side native windows)
      file(READ ${OUT}/${side}/${name} ${side}_file)
      scrub(${side}_file ${side})
    endforeach()
    if(NOT native_file STREQUAL windows_file)
      string(APPEND failures "\n${name} differs:\n--- native\n${native_file}\n--- windows\n"
                             "${windows_file}")
    endif()
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/native/${name}
                            ${OUT}/windows/${name}
      RESULT_VARIABLE differ)
    if(differ)
      string(APPEND failures "\n${name} differs: ${OUT}/native/${name} ${OUT}/windows/${name}")
    endif()
  endif()
  file(SIZE ${OUT}/native/${name} size)
  if(size EQUAL 0)
    string(APPEND failures "\n${name} is empty")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
