cmake_minimum_required(VERSION 3.25)
# cmake -DROOT=<source folder> -DRULES=<folder>=<allowed>,...;... -P CheckLayering.cmake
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
if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "Includes against the layering:\n${text}")
endif()
message(STATUS "Every include follows the libraries' links")
