# Run at every build (cmake -P): refuses an include that climbs out of its
# include root ("../" anywhere in the included path), so the layers' arrows
# cannot be walked around with a relative path.
# Usage: cmake -DSOURCE_ROOT=<checkout> -DBINARY_ROOT=<build> -P CheckIncludes.cmake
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
  file(STRINGS ${f} _hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
  foreach(h ${_hits})
    file(RELATIVE_PATH _rel ${SOURCE_ROOT} ${f})
    string(STRIP "${h}" h)
    list(APPEND _bad "${_rel}: ${h}")
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _text)
  message(FATAL_ERROR "Includes that climb out of their root (include \"area/...\" through the layer's root instead):\n  ${_text}")
endif()
