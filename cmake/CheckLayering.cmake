# Fails when a folder includes a header of a folder it may not use.
#
#   cmake -DROOT=<repository> -P CheckLayering.cmake
#
# Every #include is read, in each spelling the compiler accepts: "a/b.h",
# <a/b.h>, "../a/b.h", with blanks around the '#'. The included file is
# looked for where the compiler would look: next to the including file (for
# the quoted form), then under src/, include/, the repository and the tools'
# own folders; the folder it is found in must be the including folder or
# one of those it may use. Includes found nowhere in the repository (the
# system's and third-party headers) are not checked.
#
# Every folder of src/, include/ and tools/ that holds sources has a line
# below, and every line's folder holds sources: a new folder, or one that
# vanished, fails the check until the table says what it may use.
cmake_minimum_required(VERSION 3.22)
if(NOT ROOT)
  message(FATAL_ERROR "Run as: cmake -DROOT=<repository> -P CheckLayering.cmake")
endif()

# src/<folder>: the folders it may include, its own among them: a folder of
# src/ by its name there (one with an allowed_ line of its own), any other
# by its path in the repository.
set(allowed_model "model")
set(allowed_protocol "model;protocol")
set(allowed_refdata "model;refdata")
set(allowed_rules "model;refdata;rules")
set(allowed_matching "model;refdata;rules;matching")
# The full walk over every rule, for tests, fuzzing and tracing; never linked
# into the plug-in.
set(allowed_matching/reference "model;refdata;rules;matching;matching/reference")
set(allowed_validation "model;refdata;validation")
set(allowed_modes "model;refdata;rules;matching;validation;modes")
set(allowed_plugin "model;protocol;refdata;validation;modes;plugin;include/kelda")

# The other folders, by their path in the repository. The host half of the
# kelda tool uses the plug-in only through its public header, like any host.
set(other_layers include/kelda tools/kelda/host tools/kelda/data tools/kelda/explain tools/kelda)
set(uses_include/kelda "")
set(uses_tools/kelda/host "include/kelda")
set(uses_tools/kelda/data "tools/kelda/host;src/refdata;src/model")
# `kelda explain` groups with the plug-in's code and a trace, so it sees src/.
set(uses_tools/kelda/explain
    "tools/kelda/host;src/model;src/refdata;src/rules;src/matching;src/matching/reference;src/validation;src/modes;src/plugin")
set(uses_tools/kelda "tools/kelda/host;tools/kelda/data;tools/kelda/explain;include/kelda")

cmake_path(SET ROOT NORMALIZE "${ROOT}")
string(REGEX REPLACE "/$" "" ROOT "${ROOT}")

# Layers: folder paths relative to ROOT; uses_<layer>: what it may include.
set(layers "")
get_cmake_property(variables VARIABLES)
foreach(variable IN LISTS variables)
  if(variable MATCHES "^allowed_(.+)$")
    set(layer src/${CMAKE_MATCH_1})
    list(APPEND layers ${layer})
    set(uses_${layer} "")
    foreach(used IN LISTS ${variable})
      if(DEFINED allowed_${used})
        list(APPEND uses_${layer} src/${used})
      else()
        list(APPEND uses_${layer} ${used})
      endif()
    endforeach()
  endif()
endforeach()
list(APPEND layers ${other_layers})

set(failures "")

# Folders holding sources, against the table.
set(source_patterns "*.h" "*.hh" "*.hpp" "*.c" "*.cc" "*.cpp")
set(source_folders "")
foreach(top src include tools)
  set(globs "")
  foreach(pattern IN LISTS source_patterns)
    list(APPEND globs "${ROOT}/${top}/${pattern}")
  endforeach()
  file(GLOB_RECURSE found LIST_DIRECTORIES false ${globs})
  foreach(file IN LISTS found)
    cmake_path(GET file PARENT_PATH folder)
    file(RELATIVE_PATH folder "${ROOT}" "${folder}")
    list(APPEND source_folders ${folder})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES source_folders)
foreach(folder IN LISTS source_folders)
  if(NOT folder IN_LIST layers)
    list(APPEND failures
      "${folder}/ holds sources but has no line in cmake/CheckLayering.cmake saying what it may use")
  endif()
endforeach()
foreach(layer IN LISTS layers)
  if(NOT layer IN_LIST source_folders)
    list(APPEND failures "${layer}/ has a line in cmake/CheckLayering.cmake but holds no sources")
  endif()
endforeach()

# Where an included file is looked for besides the including file's folder.
set(search_roots "${ROOT}/src" "${ROOT}/include" "${ROOT}")
foreach(layer IN LISTS other_layers)
  if(layer MATCHES "^tools/")
    list(APPEND search_roots "${ROOT}/${layer}")
  endif()
endforeach()

set(include_regex "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
foreach(layer IN LISTS layers)
  set(files "")
  foreach(pattern IN LISTS source_patterns)
    file(GLOB matched LIST_DIRECTORIES false "${ROOT}/${layer}/${pattern}")
    list(APPEND files ${matched})
  endforeach()
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    file(STRINGS "${file}" lines REGEX "${include_regex}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "${include_regex}" ignored "${line}")
      set(delimiter "${CMAKE_MATCH_1}")
      set(included "${CMAKE_MATCH_2}")
      set(closing ">")
      set(candidates "")
      if(delimiter STREQUAL "\"")
        set(closing "\"")
        # Found next to the including file, that is the one the compiler takes.
        set(beside "${ROOT}/${layer}/${included}")
        if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
          set(candidates "${beside}")
        endif()
      endif()
      if(NOT candidates)
        foreach(search_root IN LISTS search_roots)
          list(APPEND candidates "${search_root}/${included}")
        endforeach()
      endif()
      foreach(candidate IN LISTS candidates)
        cmake_path(SET candidate NORMALIZE "${candidate}")
        if(NOT EXISTS "${candidate}" OR IS_DIRECTORY "${candidate}")
          continue()
        endif()
        cmake_path(GET candidate PARENT_PATH target)
        cmake_path(IS_PREFIX ROOT "${target}" inside)
        if(NOT inside)
          continue()
        endif()
        file(RELATIVE_PATH target "${ROOT}" "${target}")
        if(NOT target STREQUAL layer AND NOT target IN_LIST uses_${layer})
          list(APPEND failures "${shown}: ${layer} may not use ${target} (#include ${delimiter}${included}${closing})")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  list(LENGTH failures failure_count)
  # One line each, unwrapped, so that they can be searched and clicked.
  foreach(failure IN LISTS failures)
    message(NOTICE "${failure}")
  endforeach()
  message(FATAL_ERROR "Layering violations: ${failure_count}")
endif()
list(LENGTH layers layer_count)
message(STATUS "Layering holds in ${layer_count} folders")
