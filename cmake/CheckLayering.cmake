cmake_minimum_required(VERSION 3.25)
# cmake -DROOT=<source folder> -DRULES=<folder>=<allowed>,...;... [-DROOMS=<folder>;...]
#   -P CheckLayering.cmake
# Fails when a file of a folder includes a header of a folder it does not stand on: the folders of
# the libraries its library links (directly or further down), or for the host the module's headers
# it uses without linking. The build offers each library only these folders, so a wrong include
# does not compile either; these rules say the same in one readable place.
set(failed "")
foreach(rule ${RULES})
  string(REPLACE "=" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  # The platform's rooms lie in sub-folders; the host's hold only its npm packages.
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  list(FILTER files EXCLUDE REGEX "/node_modules/")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
      if(NOT target STREQUAL folder AND NOT target IN_LIST allowed)
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        list(APPEND failed "${shown}: ${line} (${folder} does not stand on ${target})")
      endif()
    endforeach()
  endforeach()
endforeach()
# ROOMS: the platform's user-interface rooms from the top down. A file includes only its own room
# and the rooms below it, so every header compiles on what lies beneath and calls go one way; what
# a lower room needs from a higher one is handed down to it at run time.
set(index 0)
foreach(room ${ROOMS})
  file(GLOB files "${ROOT}/${room}/*.h" "${ROOT}/${room}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^#include \"platform/ui/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"(.*)/[^/]*\".*" "\\1" target "${line}")
      list(FIND ROOMS "${target}" at)
      if(at GREATER -1 AND at LESS index)
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        list(APPEND failed "${shown}: ${line} (a file includes a room above its own)")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()
if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "Includes against the layering:\n${text}")
endif()
message(STATUS "Every include follows the libraries' links")
