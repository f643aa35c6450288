# quadrel_glob(VAR folder): every .cpp below the folder (headers are found by
# AUTOMOC through the sources that include them, and listed for IDEs).
function(quadrel_glob var folder)
  file(GLOB_RECURSE _cpp CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB_RECURSE _h CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(${var} ${_cpp} ${_h} PARENT_SCOPE)
endfunction()

# quadrel_warnings(target): the warnings every target of ours builds clean
# under.
function(quadrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# quadrel_headers(target folder): makes the folder's headers reachable as
# "folder/..." for the target and for whoever links it, and for no one else.
# Each target gets its own include root under build/layers/ holding a link
# to its folder only, so an include of a folder the target does not link
# fails to compile.
function(quadrel_headers target folder)
  set(_root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(_parent ${_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${_root}/${folder} SYMBOLIC)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${_root})
  else()
    target_include_directories(${target} PUBLIC ${_root})
  endif()
endfunction()

# quadrel_layer(target folder [LINKS lib...] [SOURCES file...]): one static
# library of the folder's sources (all of them unless SOURCES is given),
# linked to the layers it may use and to nothing else.
function(quadrel_layer target folder)
  cmake_parse_arguments(L "" "" "LINKS;SOURCES" ${ARGN})
  if(NOT L_SOURCES)
    quadrel_glob(L_SOURCES ${folder})
  endif()
  add_library(${target} STATIC ${L_SOURCES})
  quadrel_headers(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${L_LINKS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  quadrel_warnings(${target})
endfunction()

# quadrel_domain(target area [LINKS lib...]): an area's domain, one static
# library of the area's sources outside <area>/windows/. Its include root
# holds links to the area's entries but not to windows/, so a domain source,
# and whoever reaches the area through the domain, cannot include a window
# header: the windows are a library of their own (quadrel_windows below).
function(quadrel_domain target area)
  cmake_parse_arguments(L "" "" "LINKS" ${ARGN})
  quadrel_glob(_src ${area})
  list(FILTER _src EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${area}/windows/")
  add_library(${target} STATIC ${_src})
  # A folder of links rather than one link to the area: a new entry of the
  # area comes with a reconfigure (the globs above see it), which links it.
  set(_root ${CMAKE_BINARY_DIR}/layers/${target})
  if(IS_SYMLINK ${_root}/${area})
    # An older build's link to the whole folder: only the link goes.
    file(REMOVE ${_root}/${area})
  endif()
  file(MAKE_DIRECTORY ${_root}/${area})
  file(GLOB _entries LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${area} ${CMAKE_SOURCE_DIR}/${area}/*)
  list(REMOVE_ITEM _entries windows)
  foreach(e ${_entries})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${area}/${e} ${_root}/${area}/${e} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${_root})
  target_link_libraries(${target} PUBLIC ${L_LINKS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  quadrel_warnings(${target})
endfunction()

# quadrel_windows(target area [LINKS lib...]): an area's windows, one static
# library of <area>/windows/, above every domain. Its include root is its
# own: the composition root names it (quadrel_windows_root) where it
# includes the windows, and no other area's windows see it.
function(quadrel_windows target area)
  cmake_parse_arguments(L "" "" "LINKS" ${ARGN})
  quadrel_glob(_src ${area}/windows)
  add_library(${target} STATIC ${_src})
  set(_root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${_root}/${area})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${area}/windows ${_root}/${area}/windows SYMBOLIC)
  target_include_directories(${target} PRIVATE ${_root})
  target_link_libraries(${target} PUBLIC ${L_LINKS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  quadrel_warnings(${target})
endfunction()

# The include root of an area's windows, for the composition root.
function(quadrel_windows_root var target)
  set(${var} ${CMAKE_BINARY_DIR}/layers/${target} PARENT_SCOPE)
endfunction()

# quadrel_alone(target): the static library `target` linked alone, whole,
# into a shared object of the layers' check (build/checks/), with
# --no-undefined, against the libraries it lists and nothing else: a call
# into a library it does not list (a higher area, a window, the composition
# root) fails to link, whatever header declared it.
function(quadrel_alone target)
  set(_empty ${CMAKE_BINARY_DIR}/checks/alone.cpp)
  if(NOT EXISTS ${_empty})
    file(WRITE ${_empty} "// The layers' check links a static library alone into a shared object.\n")
  endif()
  add_library(${target}_alone SHARED ${_empty})
  target_link_libraries(${target}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  target_link_options(${target}_alone PRIVATE LINKER:--no-undefined)
  set_target_properties(${target}_alone PROPERTIES AUTOMOC OFF
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/checks)
endfunction()
