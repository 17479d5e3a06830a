# Runs cupstestppd on every generated PPD; fails when any PPD fails or when
# there are none.
file(GLOB ppds ${PPD_DIR}/*.ppd)
list(LENGTH ppds count)
if(count EQUAL 0)
  message(FATAL_ERROR "no PPD files in ${PPD_DIR}")
endif()
execute_process(COMMAND ${CUPSTESTPPD} -I filters -W all ${ppds}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cupstestppd failed:\n${out}${err}")
endif()
message(STATUS "cupstestppd passed ${count} PPD files")
