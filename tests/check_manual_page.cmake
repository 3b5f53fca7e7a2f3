# SPDX-License-Identifier: MIT
# Formats the manual page with every groff warning enabled; any warning,
# or any message at all, fails. Skipped (see SKIP_REGULAR_EXPRESSION) when
# groff is missing. Variables: PAGE, GROFF (may be empty or not found).
if(NOT GROFF OR NOT EXISTS "${GROFF}")
  message("SKIPPED: groff is not installed")
  return()
endif()
execute_process(COMMAND "${GROFF}" -ww -man -z "${PAGE}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff -ww -man -z ${PAGE} (${failed}):\n${out}${err}")
endif()
