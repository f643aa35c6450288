# Run at every build (cmake -P): every table the module writes has one
# owner, the source files named for it in the owners' list
# (schema/owners.txt). A write of a listed table (INSERT INTO, UPDATE,
# DELETE FROM, MERGE INTO, UPDATE OR INSERT INTO) in any other source
# fails the build, and so does a write of a table the list does not name.
# Each offender is named with its file, the statement's start and the
# owners.
#
# Statements are found in the sources' text, adjacent string literals
# joined ("UPDATE " "SCADCLI" is seen); a table named at run time
# ("UPDATE " + tabella) is not seen: its class must be the owner named in
# the list. Not looked at: the schema's scripts, the tests and the
# benchmarks, the stand-ins of other programs of the suite (siblings/), the
# demo firm's set-up and the archive upgrade (EXCLUDE below).
# Usage: cmake -DSOURCE_ROOT=<checkout> -DOWNERS=<owners list> -P CheckWriters.cmake
cmake_policy(SET CMP0009 NEW) # the build folder's links lead back into the sources
# The areas' archive additions (<area>/Archivio*.cpp) are steps of the
# archive upgrade: a conversion there rewrites a table's rows once.
set(EXCLUDE "^(schema|tests|bench|siblings|build[^/]*)/|^host/DemoSetup\\.cpp$|^framework/session/ArchiveUpgrade[^/]*$|^[a-z]+/Archivio[A-Za-z]*\\.cpp$")

# The list: "TABLE file [file...]", "#" starts a comment.
file(STRINGS ${OWNERS} _lines)
set(_tables)
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(NOT _line)
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  list(POP_FRONT _fields _table)
  list(APPEND _tables ${_table})
  set(_owners_${_table} ${_fields})
endforeach()

set(_kw "(UPDATE[ \t]+OR[ \t]+INSERT[ \t]+INTO|INSERT[ \t]+INTO|MERGE[ \t]+INTO|DELETE[ \t]+FROM|UPDATE)")
# Between the keyword and the table: blanks, an escaped new line of a
# literal ("\n"), a quote.
set(_gap "([ \t\"]|\\\\n|\\\\r)+")
set(_write "${_kw}${_gap}([A-Z_][A-Z0-9_]*)")
# Words that may follow UPDATE without being a table (MERGE's "THEN UPDATE SET").
set(_not_tables SET OR)

file(GLOB_RECURSE _files RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.h)
set(_bad)
foreach(_rel ${_files})
  if(_rel MATCHES "${EXCLUDE}" OR _rel MATCHES "^\\.")
    continue()
  endif()
  # A quick look first; only a file with a candidate is read whole.
  file(STRINGS ${SOURCE_ROOT}/${_rel} _hits REGEX "(INSERT|UPDATE|DELETE|MERGE)")
  if(NOT _hits)
    continue()
  endif()
  file(READ ${SOURCE_ROOT}/${_rel} _text)
  # Adjacent literals are one string: "UPDATE "\n    "SCADCLI SET ..."
  string(REGEX REPLACE "\"[ \t\r\n]*\"" "" _text "${_text}")
  string(REGEX REPLACE "\"\\)[ \t\r\n]*\\+[ \t\r\n]*QStringLiteral\\(\"" "" _text "${_text}")
  string(REGEX MATCHALL "${_write}" _writes "${_text}")
  foreach(_w IN LISTS _writes)
    string(REGEX MATCH "${_write}" _m "${_w}")
    set(_table "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "[ \t\"]+|\\\\n|\\\\r" " " _what "${CMAKE_MATCH_1} ${_table}")
    string(REGEX REPLACE " +" " " _what "${_what}")
    list(FIND _not_tables "${_table}" _word)
    if(NOT _word EQUAL -1)
      continue()
    endif()
    list(FIND _tables "${_table}" _listed)
    if(_listed EQUAL -1)
      list(APPEND _bad "${_rel}: ${_what}: the table has no owner in the list")
      continue()
    endif()
    list(FIND _owners_${_table} "${_rel}" _own)
    if(_own EQUAL -1)
      string(REPLACE ";" ", " _who "${_owners_${_table}}")
      list(APPEND _bad "${_rel}: ${_what}: not its owner (${_who})")
    endif()
  endforeach()
endforeach()
if(_bad)
  list(REMOVE_DUPLICATES _bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Writes of a table outside its owner (call the owner's writer, or name the table's "
                      "owner in ${OWNERS}):\n  ${_text}")
endif()
