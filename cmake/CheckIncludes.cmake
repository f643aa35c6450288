# Run at every build (cmake -P): refuses an include that climbs out of its
# include root ("../" anywhere in the included path), so the layers' arrows
# cannot be walked around with a relative path. In the areas' folders it
# also refuses a window header where it may not be seen: a domain source
# (anything of <area>/ outside <area>/windows/) includes no window header at
# all, and an area's windows include no other area's windows (they open
# them through the window table). Each offender is named with its file and
# line.
# Usage: cmake -DSOURCE_ROOT=<checkout> -DBINARY_ROOT=<build> -DAREAS=<a,b,...> -P CheckIncludes.cmake
string(REPLACE "," ";" AREAS "${AREAS}")
set(_include "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
# Window headers other areas' windows still include, until each is opened
# through a hook its area fills (or, for the base of the accounting table
# windows, finds a place below the windows): the base of the table windows,
# the sottoconto search, the account window, the print headings, the
# journal-entry window. A window header not named here is its area's own.
set(_shared_windows ledger/windows/TabellaContabile.h ledger/windows/TRSottoContoForm.h
    ledger/windows/TContoForm.h ledger/windows/IntStmpForm.h journal/windows/PartitaForm.h)
set(_window "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z0-9_]+/)?windows/")
file(GLOB _top LIST_DIRECTORIES true RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/*)
set(_files)
foreach(d ${_top})
  if(IS_DIRECTORY ${SOURCE_ROOT}/${d} AND NOT d MATCHES "^(\\.|build)"
     AND NOT "${SOURCE_ROOT}/${d}" STREQUAL "${BINARY_ROOT}")
    file(GLOB_RECURSE _f ${SOURCE_ROOT}/${d}/*.cpp ${SOURCE_ROOT}/${d}/*.h
                         ${SOURCE_ROOT}/${d}/*.hpp ${SOURCE_ROOT}/${d}/*.c)
    list(APPEND _files ${_f})
  endif()
endforeach()
set(_bad)
set(_bad_domain)
set(_bad_window)
foreach(f ${_files})
  # A quick look first; only a file with an offender is read line by line.
  file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${f})
  string(REGEX MATCH "^[^/]+" _area "${_rel}")
  list(FIND AREAS "${_area}" _at)
  set(_area_file FALSE)
  if(_at GREATER -1)
    set(_area_file TRUE)
  endif()
  set(_quick "${_include}")
  if(_area_file)
    set(_quick "(${_include})|(${_window})")
  endif()
  file(STRINGS ${f} _hits REGEX "${_quick}")
  if(NOT _hits)
    continue()
  endif()
  file(READ ${f} _text)
  # Lists split on ";": keep a line's semicolons out of the way.
  string(REPLACE ";" "\\;" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_n 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _n "${_n} + 1")
    if(_line MATCHES "${_include}")
      string(STRIP "${_line}" _line)
      list(APPEND _bad "${_rel}:${_n}: ${_line}")
    elseif(_area_file AND _line MATCHES "${_window}")
      # Which area's windows: the folder before "windows/", or the file's
      # own area for a path relative to it.
      set(_owner "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "/$" "" _owner "${_owner}")
      if(NOT _owner)
        set(_owner "${_area}")
      endif()
      string(STRIP "${_line}" _line)
      if(NOT _rel MATCHES "^${_area}/windows/")
        list(APPEND _bad_domain "${_rel}:${_n}: ${_line}")
      elseif(NOT _owner STREQUAL _area)
        string(REGEX MATCH "[A-Za-z0-9_]+/windows/[^\">]*" _header "${_line}")
        list(FIND _shared_windows "${_header}" _shared)
        if(_shared EQUAL -1)
          list(APPEND _bad_window "${_rel}:${_n}: ${_line}")
        endif()
      endif()
    endif()
  endforeach()
endforeach()
set(_text)
if(_bad)
  list(JOIN _bad "\n  " _lines)
  string(APPEND _text "Includes that climb out of their root (include \"area/...\" through the layer's root instead):\n  ${_lines}\n")
endif()
if(_bad_domain)
  list(JOIN _bad_domain "\n  " _lines)
  string(APPEND _text "Window headers included by an area's domain (the domain stands below every window: move the computation down, or ask through a callback the windows fill):\n  ${_lines}\n")
endif()
if(_bad_window)
  list(JOIN _bad_window "\n  " _lines)
  string(APPEND _text "Another area's window headers included by a window (open it through the window table):\n  ${_lines}\n")
endif()
if(_text)
  message(FATAL_ERROR "${_text}")
endif()
