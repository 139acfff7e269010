# Fixture of the generated comparison: a synthetic release and its workload
# from the bench generator, and the same spells as a flat CSV extract.
#   -DGENERATOR=<kelda_bench_generate> -DPYTHON=<python3> -DOUT=<dir> -DSPELLS=<n>
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} --out ${OUT} --seed 2223 --spells ${SPELLS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed")
endif()
execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/jsonl_to_csv.py ${OUT}/workload.jsonl
                        ${OUT}/episodes.csv
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "converting the workload to CSV failed")
endif()
