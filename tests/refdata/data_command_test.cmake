# Runs `kelda data` the way a data author does and checks exit codes and
# messages. Run as:
#   cmake -DKELDA=<kelda> -DSAMPLE_DIR=<enciphered sample>/ -DSAMPLE_SOURCES=<data/sample>
#         -DWORK_DIR=<scratch folder> -P data_command_test.cmake
cmake_minimum_required(VERSION 3.22)

set(failures "")
set(all_output "")

# run(<expected exit code> <name> args...): sets `out` to stdout and stderr.
function(run expected name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE stdout
                  ERROR_VARIABLE stderr)
  set(out "${stdout}${stderr}" PARENT_SCOPE)
  set(all_output "${all_output}${stdout}${stderr}" PARENT_SCOPE)
  if(NOT code STREQUAL "${expected}")
    set(failures "${failures}\n${name}: exit ${code}, expected ${expected}\n${stdout}${stderr}"
        PARENT_SCOPE)
  endif()
endfunction()

function(expect_in name text)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    set(failures "${failures}\n${name}: output lacks \"${text}\":\n${out}" PARENT_SCOPE)
  endif()
endfunction()

set(env ${CMAKE_COMMAND} -E env --unset=KELDA_DATA_KEY)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The enciphered sample reads to the end of every file.
run(0 sample_check ${env} ${KELDA} data check ${SAMPLE_DIR})
string(REGEX MATCHALL "read to the end" ends "${out}")
list(LENGTH ends end_count)
if(NOT end_count EQUAL 6)
  set(failures "${failures}\nsample_check: ${end_count} files read to the end, expected 6\n${out}")
endif()
expect_in(sample_check "OK: CS_Prepare would succeed")
expect_in(sample_check "17 of 17 present")

# Deciphering gives back the sources byte for byte, filler removed.
foreach(name ValidationLists TriggerAndRulesToHrg)
  run(0 decrypt_${name} ${env} ${KELDA} data decrypt ${SAMPLE_DIR}${name}.csv.enc
      ${WORK_DIR}/${name}.csv)
  file(READ ${SAMPLE_SOURCES}/${name}.csv source)
  file(READ ${WORK_DIR}/${name}.csv back)
  if(NOT source STREQUAL back)
    set(failures "${failures}\ndecrypt_${name}: the deciphered text differs from the source")
  endif()
endforeach()

# A row that breaks the row rule in mid-file: the silent truncation shows.
file(COPY ${SAMPLE_SOURCES}/ DESTINATION ${WORK_DIR}/broken_src FILES_MATCHING PATTERN "*.csv")
file(READ ${WORK_DIR}/broken_src/Lists.csv lists)
string(REPLACE "Approach,Y791,1\n" "Approach,Y791,1,oops\n" lists "${lists}")
file(WRITE ${WORK_DIR}/broken_src/Lists.csv "${lists}")
file(READ ${WORK_DIR}/broken_src/RuleDefs.csv rules)
file(WRITE ${WORK_DIR}/broken_src/RuleDefs.csv "Retired,IsInList,Procedure,1,1,0,ProcHier\n${rules}")
run(1 build_broken ${env} ${KELDA} data build ${WORK_DIR}/broken_src ${WORK_DIR}/broken)
run(1 check_broken ${env} ${KELDA} data check ${WORK_DIR}/broken)
expect_in(check_broken "loading stopped early at line 34 of 217: the row has 4 fields, rows must have exactly 3 fields")
expect_in(check_broken "    line 34: \"Approach,Y791,1,oops\"")
expect_in(check_broken "line 1: unknown condition type \"IsInList\"")
expect_in(check_broken "line 3: list \"ChildAges\" is not in Lists.csv.enc")
expect_in(check_broken "Rule missing from list table")
expect_in(check_broken "CS_Prepare would fail")

# A missing file.
file(COPY ${SAMPLE_DIR} DESTINATION ${WORK_DIR}/partial)  # the contents: the path ends in a slash
file(REMOVE ${WORK_DIR}/partial/ServiceLineToNPoC.csv.enc)
run(1 check_partial ${env} ${KELDA} data check ${WORK_DIR}/partial)
expect_in(check_partial "ServiceLineToNPoC.csv.enc\n  PROBLEM: missing or unreadable")

# The key: from a key file or the environment, never printed.
file(WRITE ${WORK_DIR}/key.txt "KTV_5917quillbne\r\n")
run(0 check_key_file ${CMAKE_COMMAND} -E env KELDA_DATA_KEY=Other_key_123456
    ${KELDA} data check --key-file ${WORK_DIR}/key.txt ${SAMPLE_DIR})
expect_in(check_key_file "with the key file")
run(1 check_wrong_key ${CMAKE_COMMAND} -E env KELDA_DATA_KEY=Other_key_123456
    ${KELDA} data check ${SAMPLE_DIR})
expect_in(check_wrong_key "is the data key right?")
string(FIND "${all_output}" "KTV_5917quillbne" shown)
string(FIND "${all_output}" "Other_key_123456" shown_other)
if(NOT shown EQUAL -1 OR NOT shown_other EQUAL -1)
  set(failures "${failures}\nthe data key appeared in the output")
endif()

# Keys: the cipher reads 72 bytes, so a longer key is refused with the
# reason; one past its 56-byte design length works with a warning.
string(REPEAT "k" 100 long_key)
file(WRITE ${WORK_DIR}/long_key.txt "${long_key}\n")
run(2 check_long_key ${env} ${KELDA} data check --key-file ${WORK_DIR}/long_key.txt ${SAMPLE_DIR})
expect_in(check_long_key "is 100 bytes long; the cipher reads only the first 72")
run(2 build_long_key ${env} ${KELDA} data build --key-file ${WORK_DIR}/long_key.txt
    ${SAMPLE_SOURCES} ${WORK_DIR}/long_key_out)
string(REPEAT "k" 60 wide_key)
file(WRITE ${WORK_DIR}/wide_key.txt "${wide_key}\n")
run(0 build_wide_key ${env} ${KELDA} data build --key-file ${WORK_DIR}/wide_key.txt
    ${SAMPLE_SOURCES} ${WORK_DIR}/wide_key_out)
run(0 check_wide_key ${env} ${KELDA} data check --key-file ${WORK_DIR}/wide_key.txt
    ${WORK_DIR}/wide_key_out)
expect_in(check_wide_key "60 bytes long, beyond the cipher's design length of 56 bytes")
expect_in(check_wide_key "OK: CS_Prepare would succeed")

# A copy cut on a block boundary while it was being replaced: the last row
# is cut in its last field, so it still has its two fields and loads, but
# the file does not end in a line feed and filler.
file(COPY ${SAMPLE_DIR} DESTINATION ${WORK_DIR}/torn)
file(READ ${SAMPLE_SOURCES}/ServiceLineToOutputCode.csv codes)
string(LENGTH "${codes}SLTORN,X" torn_length)
math(EXPR padding "(8 - ${torn_length} % 8) % 8")
string(REPEAT "X" ${padding} more)
file(WRITE ${WORK_DIR}/torn.csv "${codes}SLTORN,X${more}")
run(0 encrypt_torn ${env} ${KELDA} data encrypt ${WORK_DIR}/torn.csv
    ${WORK_DIR}/torn/ServiceLineToOutputCode.csv.enc)
run(0 check_torn ${env} ${KELDA} data check ${WORK_DIR}/torn)
expect_in(check_torn "ServiceLineToOutputCode.csv.enc")
expect_in(check_torn "may be a copy cut while it was being replaced")
run(1 check_torn_strict ${env} ${KELDA} data check --strict ${WORK_DIR}/torn)

# Usage and file errors.
run(2 check_no_folder ${env} ${KELDA} data check ${WORK_DIR}/absent)
run(2 check_no_argument ${env} ${KELDA} data check)
run(2 data_no_subcommand ${env} ${KELDA} data)
run(2 build_missing_source ${env} ${KELDA} data build ${WORK_DIR}/absent ${WORK_DIR}/out)
run(2 decrypt_missing ${env} ${KELDA} data decrypt ${WORK_DIR}/absent.enc ${WORK_DIR}/x.csv)
file(WRITE ${WORK_DIR}/empty_key.txt "\n")
run(2 empty_key_file ${env} ${KELDA} data check --key-file ${WORK_DIR}/empty_key.txt ${SAMPLE_DIR})
run(0 check_help ${env} ${KELDA} data check --help)
expect_in(check_help "KELDA_DATA_KEY")

if(failures)
  message(FATAL_ERROR "kelda data:${failures}")
endif()
