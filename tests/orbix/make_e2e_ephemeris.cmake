# Generates the end-to-end ephemeris: the shipped body blocks behind a run plan from 1999.0 to
# 2031.0 (epoch 2000.0, start_years -1, end_years 31), then the real orbix in EPHEMERIS_DIR.
# Arguments: -DORBIX=... -DSETTINGS=<shipped orbixp.ini> -DEPHEMERIS_DIR=...
file(REMOVE_RECURSE "${EPHEMERIS_DIR}")
file(MAKE_DIRECTORY "${EPHEMERIS_DIR}")
file(READ "${SETTINGS}" shipped)
# Drop the shipped run plan (its first three lines), keep the body blocks as they stand.
set(blocks "${shipped}")
foreach(line 1 2 3)
  string(FIND "${blocks}" "\n" end)
  math(EXPR next "${end} + 1")
  string(SUBSTRING "${blocks}" ${next} -1 blocks)
endforeach()
file(WRITE "${EPHEMERIS_DIR}/orbixp.ini" "-1 start_years\r\n31 end_years\r\n0.5 step_days\r\n${blocks}")
execute_process(COMMAND "${ORBIX}" WORKING_DIRECTORY "${EPHEMERIS_DIR}" RESULT_VARIABLE status
                OUTPUT_FILE "${EPHEMERIS_DIR}/orbix_console.txt" ERROR_FILE "${EPHEMERIS_DIR}/orbix_console.txt")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "orbix ended with ${status}; see ${EPHEMERIS_DIR}/orbix_console.txt")
endif()
file(SIZE "${EPHEMERIS_DIR}/orbixp.bin" size)
# 366 records of 5960 bytes: 32 x 366 days from JD 2451179.0.
if(NOT size EQUAL 2181360)
  message(FATAL_ERROR "orbixp.bin has ${size} bytes, expected 366 records of 5960")
endif()
