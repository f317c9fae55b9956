# run.sh builds the target "play". Every command that target can run (ninja lists them
# all, built or not) must make the game, a content tool or the sample game: none may
# compile a source of tests/ or link GoogleTest or Google Benchmark.
# Run as: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DNINJA=... -P PlayBuildsNoTest.cmake
file(READ ${SOURCE_DIR}/run.sh runScript)
if(NOT runScript MATCHES "--target play")
  message(FATAL_ERROR "run.sh does not build the target play")
endif()
execute_process(COMMAND ${NINJA} -C ${BINARY_DIR} -t commands play
                OUTPUT_VARIABLE commands RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja -t commands play failed: ${result}")
endif()
if(NOT commands MATCHES "-o korvel ")
  message(FATAL_ERROR "play does not link the game:\n${commands}")
endif()
foreach(tool ezd levelgen texgen)
  if(NOT commands MATCHES "-o tools/[a-z]+/${tool} ")
    message(FATAL_ERROR "play does not build the content tool ${tool}")
  endif()
endforeach()
string(REPLACE "\n" ";" lines "${commands}")
foreach(line IN LISTS lines)
  if(line MATCHES "${SOURCE_DIR}/tests/|gtest|benchmark")
    message(FATAL_ERROR "play builds a test: ${line}")
  endif()
endforeach()
