# Runs the dadu tool on one corpus case and compares its whole output and exit code with
# the case's "// Expect:" and "// Exit:" lines. Called by CTest with TOOL and CASE.
file(STRINGS ${CASE} lines)
set(function "")
set(expected "")
set(exitCode 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^// Function: (.*)$")
    set(function "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^// Expect: (.*)$")
    string(APPEND expected "${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^// Exit: ([0-9]+)$")
    set(exitCode "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(function STREQUAL "")
  message(FATAL_ERROR "${CASE}: no \"// Function:\" line")
endif()
execute_process(COMMAND ${TOOL} ${CASE} ${function}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT output STREQUAL expected OR NOT result EQUAL exitCode)
  message(FATAL_ERROR "${CASE}\nexpected (exit ${exitCode}):\n${expected}\n"
                      "got (exit ${result}):\n${output}\nstderr:\n${errors}")
endif()
