# The writers check over a made-up tree: a write of a listed table outside
# its owners (a statement spelled in one literal, split over two, after an
# escaped new line, an UPDATE OR INSERT, a MERGE), and a write of a table
# the list does not name, are refused with the file and the statement; the
# owners' own writes, reads, a table named at run time, MERGE's "UPDATE SET"
# and the excluded folders pass. Then the check over the sources themselves.
# Usage: cmake -DCHECK=<CheckWriters.cmake> -DSOURCE_ROOT=<checkout> -DWORK=<scratch folder> -P CheckWritersTest.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/owners.txt
  "# table owners\nSCADCLI schedule/Scrittura.cpp  # the schedule's writer\nCLIENTI parties/Soggetti.cpp\n")
file(WRITE ${WORK}/good/schedule/Scrittura.cpp
  "void f() { q(\"UPDATE SCADCLI SET PAGATO=1 WHERE ID=?\"); q(\"DELETE FROM \" + tabella); }\n")
file(WRITE ${WORK}/good/parties/Soggetti.cpp
  "void g() { q(\"INSERT INTO CLIENTI (CODICE) VALUES (?)\"); q(\"SELECT * FROM SCADCLI\"); }\n")
file(WRITE ${WORK}/good/journal/Lettura.cpp
  "void h() { q(\"MERGE INTO \" + t + \" A USING X WHEN MATCHED THEN UPDATE SET A.B=1\"); }\n// we UPDATE the card\n")
file(WRITE ${WORK}/good/tests/Fixture.cpp "void t() { sql(\"DELETE FROM SCADCLI\"); }\n")
file(WRITE ${WORK}/good/schema/demo.cpp "void t() { sql(\"INSERT INTO ALTRA VALUES (1)\"); }\n")
file(COPY ${WORK}/good/ DESTINATION ${WORK}/bad)
file(WRITE ${WORK}/bad/journal/Finestra.cpp
  "void a() { q(\"UPDATE SCADCLI SET PAGATO=0\"); }\n"
  "void b() { q(\"DELETE \"\n      \"FROM  CLIENTI WHERE CODICE=?\"); }\n"
  "void c() { q(QStringLiteral(\"INSERT INTO\\n\") + QStringLiteral(\"SCADCLI (ID) VALUES (?)\")); }\n"
  "void d() { q(\"UPDATE OR INSERT INTO CLIENTI (CODICE) VALUES (?)\"); }\n"
  "void e() { q(\"MERGE INTO SCADCLI A USING X\"); }\n"
  "void f() { q(\"INSERT INTO NESSUNO (A) VALUES (1)\"); }\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${WORK}/bad -DOWNERS=${WORK}/owners.txt -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a write outside its owner was let through")
endif()
foreach(expected "journal/Finestra.cpp: UPDATE SCADCLI: not its owner (schedule/Scrittura.cpp)"
                 "journal/Finestra.cpp: DELETE FROM CLIENTI: not its owner (parties/Soggetti.cpp)"
                 "journal/Finestra.cpp: INSERT INTO SCADCLI: not its owner"
                 "journal/Finestra.cpp: UPDATE OR INSERT INTO CLIENTI: not its owner"
                 "journal/Finestra.cpp: MERGE INTO SCADCLI: not its owner"
                 "journal/Finestra.cpp: INSERT INTO NESSUNO: the table has no owner in the list")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not named: ${expected}\n${err}")
  endif()
endforeach()
foreach(innocent "Scrittura.cpp:" "Soggetti.cpp:" "Lettura.cpp:" "Fixture.cpp:" "demo.cpp:")
  string(FIND "${err}" "${innocent}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "refused a clean file (${innocent})\n${err}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${WORK}/good -DOWNERS=${WORK}/owners.txt -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a clean tree was refused:\n${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -DOWNERS=${SOURCE_ROOT}/schema/owners.txt
                -P ${CHECK} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sources write tables outside their owners:\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
