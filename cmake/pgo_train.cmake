# Training run of the profile-guided build (see ProfileGuided.cmake):
#   cmake -DTALVEN=... -DGENERATOR=... -DEXTRACT_CODES=... -DTABLES_SOURCE=... -DTABLES=...
#         -DDEMO_DIR=... -DWORK_DIR=... -DPROFILE_DIR=... -DSTAMP=... -P pgo_train.cmake
# The instrumented talven groups the demo inputs and 30,000 stays generated for the demo tables
# (a seed of its own, not the benchmark's); the counts of earlier trainings are removed first,
# so that the profile is the same for the same sources.

file(GLOB old_counts ${PROFILE_DIR}/*.gcda)
if(old_counts)
  file(REMOVE ${old_counts})
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

set(codes ${WORK_DIR}/codes.txt)
execute_process(COMMAND ${EXTRACT_CODES} ${TABLES_SOURCE} ${codes} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "profile training: the code list of ${TABLES_SOURCE} could not be made")
endif()
set(generated ${WORK_DIR}/generated.rss)
execute_process(COMMAND ${GENERATOR} --stays 30000 --seed 7 --codes ${codes} ${generated}
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "profile training: the training input could not be generated")
endif()

foreach(input ${generated} ${DEMO_DIR}/demo.rss ${DEMO_DIR}/demo-b.rss)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TALVEN_RUN_DIR=${WORK_DIR}/run "TALVEN_NOW=2026-12-01 08:00"
            ${TALVEN} ${input} ${WORK_DIR}/output.rsa ${TABLES}/
    RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "profile training: talven ended with status ${status} on ${input}")
  endif()
endforeach()
file(TOUCH ${STAMP})
