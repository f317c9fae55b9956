# korvel_library(name folder [USES libs...] [WRAPS libs...]): a static library of
# every .cpp directly in the folder. New files are picked up on the next build without
# touching this file. USES names the folder libraries whose headers the folder's code
# includes, and nothing else: they are its floors, linked PUBLIC. WRAPS names the
# third-party libraries the folder hides behind its face, linked PRIVATE, so no folder
# above sees their headers. The include check (korvel_include_check) holds each folder
# to both lists.
function(korvel_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES;WRAPS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE ${arg_WRAPS})
  set_property(GLOBAL PROPERTY KORVEL_FOLDER_${name} ${folder})
  set(usedFolders "")
  foreach(library IN LISTS arg_USES)
    get_property(usedFolder GLOBAL PROPERTY KORVEL_FOLDER_${library})
    if(NOT usedFolder)
      message(FATAL_ERROR "korvel_library(${name}): ${library} is not a folder library made before it")
    endif()
    list(APPEND usedFolders ${usedFolder})
  endforeach()
  # "PkgConfig::SDL2" is SDL2 to the include check, "OpenGL::GLU" GLU.
  set(wrapped "")
  foreach(library IN LISTS arg_WRAPS)
    string(REGEX REPLACE ".*::" "" library ${library})
    list(APPEND wrapped ${library})
  endforeach()
  string(REPLACE ";" "," usedFolders "${usedFolders}")
  string(REPLACE ";" "," wrapped "${wrapped}")
  set_property(GLOBAL APPEND PROPERTY KORVEL_FLOORS "${folder}|${usedFolders}|${wrapped}")
endfunction()

# korvel_include_check(): the CTest check that every folder's includes keep to the
# floors its korvel_library call gave it (cmake/CheckIncludes.cmake). Called once,
# after every folder library is made.
function(korvel_include_check)
  get_property(floors GLOBAL PROPERTY KORVEL_FLOORS)
  string(REPLACE ";" "\n" floors "${floors}")
  file(WRITE ${CMAKE_BINARY_DIR}/floors.txt "${floors}\n")
  add_test(NAME IncludeFloors
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DFLOORS=${CMAKE_BINARY_DIR}/floors.txt -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake)
  set_tests_properties(IncludeFloors PROPERTIES LABELS "unit;build")
endfunction()

# korvel_tests(folder libs...): one GoogleTest binary for every *Test.cpp in
# tests/<folder>, registered with CTest test by test.
function(korvel_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*Test.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${folder}")
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    TEST_LIST ${exe}_TESTS DISCOVERY_TIMEOUT 60)
  # Labels are set by a script of our own that runs after the discovered tests are
  # added: the PROPERTIES of gtest_discover_tests split a list of labels apart.
  # Folders named in KORVEL_TSAN_FOLDERS run threads of their own: their tests also
  # run in the ThreadSanitizer build (label tsan).
  # The programs behind each label are gathered too (KORVEL_UNIT_TARGETS and
  # KORVEL_TSAN_TARGETS): a sanitizer build of test.sh builds those and nothing else.
  set(labels "unit;${folder}")
  set_property(GLOBAL APPEND PROPERTY KORVEL_UNIT_TARGETS ${exe})
  if(folder IN_LIST KORVEL_TSAN_FOLDERS)
    list(APPEND labels tsan)
    set_property(GLOBAL APPEND PROPERTY KORVEL_TSAN_TARGETS ${exe})
  endif()
  set(labelScript ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
  file(WRITE ${labelScript}
    "foreach(test IN LISTS ${exe}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labelScript})
endfunction()
