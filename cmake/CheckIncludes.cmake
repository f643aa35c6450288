# Run at every build (cmake -P): refuses an include that climbs out of its
# include root ("../" anywhere in the included path), so the layers' arrows
# cannot be walked around with a relative path. Each offender is named with
# its file and line.
# Usage: cmake -DSOURCE_ROOT=<checkout> -DBINARY_ROOT=<build> -P CheckIncludes.cmake
set(_include "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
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
foreach(f ${_files})
  # A quick look first; only a file with an offender is read line by line.
  file(STRINGS ${f} _hits REGEX "${_include}")
  if(NOT _hits)
    continue()
  endif()
  file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${f})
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
    endif()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Includes that climb out of their root (include \"area/...\" through the layer's root instead):\n  ${_text}")
endif()
