# The build's guard of the seams between folders, run by CTest:
#   cmake -DSOURCE_DIR=<repo> -DFLOORS=<floors file> -P CheckIncludes.cmake
# Each line of the floors file is "folder|folders it may include|libraries it wraps",
# written by korvel_library from the link lists of the top CMakeLists.txt, so the
# lists that link the program are the ones that bind the includes. A file fails the
# check when it includes a folder its library does not link, or the header of a
# third-party library its folder does not wrap. A folder that links another folder
# whose headers it never includes fails too: such a link only hides the next slip.
# Main.cpp sits above every folder and may include any of them, but no library header.
# Tests and tools are outside the floors.

cmake_minimum_required(VERSION 3.25)

# The headers of each wrapped library, by their include path.
set(libraryHeaders
  "SDL2=^SDL"
  "GTK3=^(gtk|gdk|glib)"
  "FFMPEG=^lib(avformat|avcodec|avutil|swscale)/"
  "EXPAT=^expat"
  "ZLIB=^zlib\\.h"
  "OPENAL=^AL/"
  "VORBIS=^(vorbis|ogg)/"
  "GL=^GL/")

file(STRINGS "${FLOORS}" floorLines)
set(folders "")
foreach(line IN LISTS floorLines)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 folder)
  list(GET fields 1 uses)
  list(GET fields 2 wraps)
  string(REPLACE "," ";" uses "${uses}")
  string(REPLACE "," ";" wraps "${wraps}")
  list(APPEND folders ${folder})
  set(uses_${folder} ${uses})
  set(wraps_${folder} ${wraps})
endforeach()

# The folder an include names: "game/ai/X.h" is game/ai, "DadU/Src/X.h" DadU/Src.
function(IncludedFolder path outVar)
  set(result "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}/" prefixLength)
    string(SUBSTRING "${path}" 0 ${prefixLength} prefix)
    if(prefix STREQUAL "${folder}/")
      string(LENGTH "${result}" resultLength)
      string(LENGTH "${folder}" folderLength)
      if(folderLength GREATER resultLength)
        set(result ${folder})
      endif()
    endif()
  endforeach()
  set(${outVar} "${result}" PARENT_SCOPE)
endfunction()

set(failures 0)
function(Fail text)
  message(STATUS "${text}")
  math(EXPR count "${failures} + 1")
  set(failures ${count} PARENT_SCOPE)
endfunction()

# CheckFile(file folder allowedFolders wrappedLibraries usedVar)
function(CheckFile file folder allowed wraps usedVar)
  set(used ${${usedVar}})
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" path "${line}")
    IncludedFolder("${path}" target)
    if(target)
      if(NOT target STREQUAL folder AND NOT target IN_LIST allowed)
        Fail("${file}: includes \"${path}\"; ${folder}/ does not link ${target}/")
      endif()
      list(APPEND used ${target})
    endif()
    foreach(entry IN LISTS libraryHeaders)
      string(REGEX REPLACE "=.*" "" library "${entry}")
      string(REGEX REPLACE "^[^=]*=" "" pattern "${entry}")
      if(path MATCHES "${pattern}" AND NOT library IN_LIST wraps)
        Fail("${file}: includes <${path}>; only the folder that wraps ${library} may")
      endif()
    endforeach()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
  set(${usedVar} ${used} PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS folders)
  file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  set(used "")
  foreach(file IN LISTS files)
    CheckFile("${file}" "${folder}" "${uses_${folder}}" "${wraps_${folder}}" used)
  endforeach()
  if(files)
    foreach(link IN LISTS uses_${folder})
      if(NOT link IN_LIST used)
        Fail("${folder}/ links ${link}/ but includes none of its headers")
      endif()
    endforeach()
  endif()
endforeach()

set(used "")
CheckFile("Main.cpp" "" "${folders}" "" used)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) cross a seam")
endif()
message(STATUS "Every include keeps to its floor")
