# The include check over a made-up tree: an include that climbs out of its
# root ("../" at the start or "/../" inside) is refused with its file and
# line, a clean tree passes; a window header (or the base every window
# shares) included by an area's domain, or another area's window header
# included by a window, is refused too.
# Then the check over the sources themselves.
# Usage: cmake -DCHECK=<CheckIncludes.cmake> -DSOURCE_ROOT=<checkout> -DWORK=<scratch folder> -DAREAS=<a,b> -P CheckIncludesTest.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/bad/area/Finestra.cpp
  "#include \"area/Finestra.h\"\n\n// a; comment\n#include \"../ledger/Conti.h\"\n  #  include <framework/../journal/Partita.h>\n#include \"area/Conti..h\"\n")
file(WRITE ${WORK}/bad/area/Finestra.h "#pragma once\n")
file(WRITE ${WORK}/bad/area/Servizio.cpp
  "#include \"area/Servizio.h\"\n#include \"area/windows/Finestra.h\"\n#include \"windows/Altra.h\"\n#include \"tablewindows/Base.h\"\n"
  "#include \"./windows/Finestra.h\"\n#define FINESTRA \"area/windows/Finestra.h\"\n#include FINESTRA\n"
  "#include \"./Servizio.h\"\n#include \"area/./windows/Finestra.h\"\n")
file(WRITE ${WORK}/bad/area/windows/Finestra.cpp
  "#include \"area/windows/Finestra.h\"\n#include \"altra/windows/Scheda.h\"\n#include \"altra/Servizio.h\"\n")
file(WRITE ${WORK}/bad/module/Tabella.cpp "#include \"altra/windows/Scheda.h\"\n")
file(WRITE ${WORK}/good/area/Finestra.cpp "#include \"area/Finestra.h\"\n#include <QString>\n")
file(WRITE ${WORK}/good/area/windows/Scheda.cpp
  "#include \"area/windows/Scheda.h\"\n#include \"altra/Servizio.h\"\n#include \"tablewindows/Base.h\"\n")
file(WRITE ${WORK}/good/module/Tabella.cpp "#include \"area/windows/Scheda.h\"\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${WORK}/bad -DBINARY_ROOT=${WORK}/bad/build -DAREAS=area,altra
                -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "an include climbing out of its root was let through")
endif()
foreach(expected "area/Finestra.cpp:4: #include \"../ledger/Conti.h\""
                 "area/Finestra.cpp:5: #  include <framework/../journal/Partita.h>"
                 "area/Servizio.cpp:2: #include \"area/windows/Finestra.h\""
                 "area/Servizio.cpp:3: #include \"windows/Altra.h\""
                 "area/Servizio.cpp:4: #include \"tablewindows/Base.h\""
                 "area/Servizio.cpp:5: #include \"./windows/Finestra.h\""
                 "area/Servizio.cpp:7: #include FINESTRA"
                 "area/Servizio.cpp:9: #include \"area/./windows/Finestra.h\""
                 "area/windows/Finestra.cpp:2: #include \"altra/windows/Scheda.h\"")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not named: ${expected}\n${err}")
  endif()
endforeach()
foreach(innocent "area/Finestra.cpp:1:" "area/Finestra.cpp:6:" "Servizio.cpp:1:" "Servizio.cpp:8:" "windows/Finestra.cpp:1:"
                 "windows/Finestra.cpp:3:" "module/Tabella.cpp")
  string(FIND "${err}" "${innocent}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "refused a clean include (${innocent})\n${err}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${WORK}/good -DBINARY_ROOT=${WORK}/good/build -DAREAS=area,altra
                -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a clean tree was refused:\n${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -DBINARY_ROOT=${WORK} -DAREAS=${AREAS} -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sources have includes that climb out of their root:\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
