# SPDX-License-Identifier: MIT
# What examples/resize.c and examples/resize.py show their user, included by
# installed_consumer.cmake once the example is ready (consumer, its command
# line; example_name, the name it gives itself; EMULATOR, SAMPLE,
# WORK_DIR): a name in UTF-8 beyond the BMP plane, one in Latin-1 written
# back byte for byte, and each kind of failure with its exit status and the
# line it prints (the system's reason only after statuses 1, 2, 4).
set(not_bmp "${WORK_DIR}/not-a-bitmap.bmp")
file(WRITE "${not_bmp}" "this text is longer than the fourteen bytes of a file header\n")
set(too_short "${WORK_DIR}/too-short.bmp")
file(WRITE "${too_short}" "BM\n")
set(wide_name "${WORK_DIR}/résumé 😀.bmp")
string(ASCII 233 latin1_e_acute)
set(latin1_name "${WORK_DIR}/caf${latin1_e_acute}.bmp")

# Each case: its name, the expected exit status, a regular expression for
# standard error, then the arguments.
set(cases
  "usage|2|^usage: ${example_name} SOURCE DESTINATION PERCENT\n$|${SAMPLE}|${WORK_DIR}/x.bmp"
  "bad percent|2|^${example_name}: PERCENT must be a whole number in the int32 range, not '5x'\n$|${SAMPLE}|${WORK_DIR}/x.bmp|5x"
  "missing source|1|^${example_name}: cannot open the source [(]status 1[)]: No such file or directory\n$|${WORK_DIR}/missing.bmp|${WORK_DIR}/x.bmp|50"
  "short source|1|^${example_name}: the source is shorter than a BMP file header, or cannot be read [(]status 2[)](: [^\n]+)?\n$|${too_short}|${WORK_DIR}/x.bmp|50"
  "refused source|1|^${example_name}: the source is not a 24-bit uncompressed BMP file that can be resized [(]status 3[)]\n$|${not_bmp}|${WORK_DIR}/x.bmp|50"
  "missing folder|1|^${example_name}: cannot write the destination [(]status 4[)]: No such file or directory\n$|${SAMPLE}|${WORK_DIR}/missing/x.bmp|50"
  "UTF-8 name|0|^$|${SAMPLE}|${wide_name}|50%"
  "Latin-1 name|0|^$|${SAMPLE}|${latin1_name}|50")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name expected_exit expected_error)
  execute_process(COMMAND ${EMULATOR} ${consumer} ${fields}
    RESULT_VARIABLE exit_status ERROR_VARIABLE error)
  if(NOT exit_status STREQUAL expected_exit OR NOT error MATCHES "${expected_error}")
    message(FATAL_ERROR "${name}: exit ${exit_status} (expected ${expected_exit}), "
                        "standard error:\n${error}")
  endif()
endforeach()
if(EXISTS "${WORK_DIR}/x.bmp")
  message(FATAL_ERROR "a failed resize left ${WORK_DIR}/x.bmp")
endif()
foreach(name IN ITEMS "${wide_name}" "${latin1_name}")
  file(SIZE "${name}" size)
  if(NOT size EQUAL 4662)
    message(FATAL_ERROR "${name} got ${size} bytes")
  endif()
endforeach()
