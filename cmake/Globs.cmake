# quadrel_glob(VAR folder): every .cpp below the folder (headers are found by
# AUTOMOC through the sources that include them, and listed for IDEs).
function(quadrel_glob var folder)
  file(GLOB_RECURSE _cpp CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB_RECURSE _h CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(${var} ${_cpp} ${_h} PARENT_SCOPE)
endfunction()
