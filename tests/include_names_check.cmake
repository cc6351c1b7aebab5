# Fails, naming each file and line, when a source or header of the tool's layers includes a
# header by a path. A quoted include is looked for beside the including file first, and any
# include is looked for under every folder of the include path, so "../driver/dialogue.h"
# compiles in every layer, whatever include directories the layer has. Within the layers a
# quoted include therefore names a file and no folder, and an include in angle brackets
# (a library's <nlohmann/json.hpp>) never climbs out of a folder with "..".
#   cmake -DSOURCE_DIR=SOURCE_TREE -P include_names_check.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/include/*.h ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}/src")
endif()

set(faults 0)
foreach(source IN LISTS sources)
  file(READ ${SOURCE_DIR}/${source} text)
  # One list element a line. The characters that a CMake list treats specially become
  # placeholders first, so that every line stays one element.
  string(REPLACE "\\" "@backslash@" text "${text}")
  string(REPLACE ";" "@semicolon@" text "${text}")
  string(REPLACE "[" "@open-bracket@" text "${text}")
  string(REPLACE "]" "@close-bracket@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include(.*)$")
      continue()
    endif()
    set(rest "${CMAKE_MATCH_1}")
    if(NOT rest MATCHES "^[ \t]*([\"<])([^\">]*)[\">]")
      set(why "an include names its header in quotes or angle brackets")
    else()
      set(delimiter "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      if(name MATCHES "\\.\\.")
        set(why "an include never climbs out of a folder with \"..\"")
      elseif(delimiter STREQUAL "\"" AND name MATCHES "/|@backslash@")
        set(why "a quoted include names a header and no folder")
      else()
        continue()
      endif()
    endif()
    string(REPLACE "@backslash@" "\\" line "${line}")
    string(REPLACE "@semicolon@" ";" line "${line}")
    string(REPLACE "@open-bracket@" "[" line "${line}")
    string(REPLACE "@close-bracket@" "]" line "${line}")
    string(STRIP "${line}" line)
    message("${source}:${number}: ${why}: ${line}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) by a path, which reach past the layers")
endif()
list(LENGTH sources count)
message("${count} sources and headers include their headers by name alone")
