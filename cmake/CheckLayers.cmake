# Checks the engine's layering: every `#include "engine/<folder>/..."` of a file under engine/ must name
# its own folder or a folder lower in the order, and no engine file may include game code.
#
#   cmake -DENGINE_DIR=<engine folder> -DORDER=core,reflect,... -P CheckLayers.cmake
#
# ORDER lists the layers from the bottom up, as folders below engine/; a sub-folder ("net/codec")
# is a layer of its own, placed where its own needs put it. A file belongs to the layer of the longest
# listed folder that holds it. Every folder under engine/ must belong to a layer, so that a new folder
# gets its place in the order (docs/engine-layers.md) before it is used.
# Prints every violation and exits with an error when there is one.

cmake_minimum_required(VERSION 3.25)

if(NOT ENGINE_DIR OR NOT ORDER)
  message(FATAL_ERROR "CheckLayers.cmake needs -DENGINE_DIR=... and -DORDER=layer,layer,...")
endif()
string(REPLACE "," ";" layers "${ORDER}")

# The layer of a path relative to engine/ ("net/codec/FrameCodec.h"), or "" when none holds it.
function(layer_of path out)
  set(best "")
  set(bestLength 0)
  foreach(layer ${layers})
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${layer}/" AND length GREATER bestLength)
      set(best ${layer})
      set(bestLength ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(violations "")
file(GLOB_RECURSE files RELATIVE ${ENGINE_DIR} ${ENGINE_DIR}/*.h ${ENGINE_DIR}/*.hpp ${ENGINE_DIR}/*.cpp)
list(SORT files)
foreach(file ${files})
  layer_of("${file}" own)
  if(own STREQUAL "")
    list(APPEND violations "engine/${file}: its folder is in no layer (add it to the order)")
    continue()
  endif()
  list(FIND layers ${own} ownIndex)
  file(STRINGS ${ENGINE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](engine|game)/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" target "${line}")
    if(target MATCHES "^game/")
      list(APPEND violations "engine/${file}: includes ${target}: the engine may not include game code")
      continue()
    endif()
    string(REGEX REPLACE "^engine/" "" targetPath "${target}")
    layer_of("${targetPath}" other)
    if(other STREQUAL "")
      list(APPEND violations "engine/${file}: includes ${target}, which is in no layer")
    elseif(NOT other STREQUAL own)
      list(FIND layers ${other} otherIndex)
      if(otherIndex GREATER ownIndex)
        list(APPEND violations "engine/${file}: includes ${target}: layer ${other} is above ${own}")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  string(REPLACE "," " < " orderText "${ORDER}")
  message(FATAL_ERROR "engine layering: ${count} fault(s) against the order ${orderText}:\n  ${text}\n"
                      "Move the code into the layer it belongs to, or behind an interface of a lower layer "
                      "(docs/engine-layers.md).")
endif()
