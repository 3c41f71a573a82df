# The layer check (cmake/CheckLayers.cmake) on a small engine tree written here: it must fail, report
# each include that runs against the order, and nothing else.
#
#   cmake -DCHECKER=<CheckLayers.cmake> -DORDER=core,...,net -DWORK=<scratch folder> -P layer_check_test.cmake

cmake_minimum_required(VERSION 3.25)

set(root ${WORK}/engine)
file(REMOVE_RECURSE ${WORK})

# file | its include lines | the report expected for it ("" when every include is allowed)
set(cases
  "core/Clock.h|#include \"engine/core/Math.h\"\n#include <SDL.h>|"
  "core/Frame.cpp|#include \"engine/core/Clock.h\"\n#include \"engine/render/Camera.h\"|engine/core/Frame.cpp: includes engine/render/Camera.h: layer render is above core"
  "render/Camera.h|#include \"engine/assets/Assets.h\"\n  #  include \"engine/ui/Canvas.h\"|engine/render/Camera.h: includes engine/ui/Canvas.h: layer ui is above render"
  "physics/Body.cpp|#include \"engine/render/Camera.h\"\n#include \"game/rooms/Room.h\"|engine/physics/Body.cpp: includes game/rooms/Room.h: the engine may not include game code"
  "net/codec/Frame.cpp|#include \"engine/net/nrbf/Nrbf.h\"\n#include \"engine/net/Transport.h\"|engine/net/codec/Frame.cpp: includes engine/net/Transport.h: layer net is above net/codec"
  "net/Session.cpp|#include \"engine/net/codec/Frame.h\"\n#include \"engine/physics/Body.h\"\n#include \"engine/net/Transport.h\"|"
  "ui/Canvas.cpp|#include \"engine/widgets/Panel.h\"|engine/ui/Canvas.cpp: includes engine/widgets/Panel.h, which is in no layer"
  "sound/Beep.cpp|#include \"engine/core/Math.h\"|engine/sound/Beep.cpp: its folder is in no layer")

set(expected "")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 body)
  list(LENGTH parts n)
  file(WRITE ${root}/${file} "// test file\n${body}\n")
  if(n GREATER 2)
    list(GET parts 2 report)
    if(report)
      list(APPEND expected "${report}")
    endif()
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DENGINE_DIR=${root} -DORDER=${ORDER} -P ${CHECKER}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes:\n${out}")
endif()
foreach(report ${expected})
  string(FIND "${out}" "${report}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report\n  ${report}\nit printed:\n${out}")
  endif()
endforeach()
list(LENGTH expected count)
string(FIND "${out}" "${count} fault(s) against the order" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check reported other than the ${count} expected faults:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
