# The layering of src/, kept by the build. One static library per folder,
# each compiled against a view of the tree of its own: a folder under
# build/layers/LIBRARY/ with links to the headers of its own folder and of
# the folders whose libraries it links (directly or through another), and
# nothing else. An include of any other folder is not found: the build
# fails. No library hands an include path on to another.
#
# The layers, lowest first. A library may link only libraries of lower
# layers; the folders of one layer (app and tools) never use each other.
# The folders under platform/ are the platform's own backends: a library
# sees one only when it links it.
set(EST_LAYERS platform fast textout record editor estimate screens names rows "app|tools")

# The layer number of folder `dir` (src/platform/posix is the platform's).
function(est_layer_of dir out)
  string(REGEX REPLACE "^src/" "" folder "${dir}")
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  set(n 0)
  foreach(layer IN LISTS EST_LAYERS)
    string(REPLACE "|" ";" names "${layer}")
    if(folder IN_LIST names)
      set(${out} ${n} PARENT_SCOPE)
      return()
    endif()
    math(EXPR n "${n} + 1")
  endforeach()
  message(FATAL_ERROR "${dir} is in no layer of EST_LAYERS (cmake/Layers.cmake)")
endfunction()

# Gives library `name` of folder `dir` its view of the tree and the
# libraries it links (PUBLIC for the linker's sake: include paths do not
# travel with them, since no library has one to hand on).
function(est_layered_library name dir)
  est_layer_of(${dir} own)
  set(folders ${dir})
  foreach(dep IN LISTS ARGN)
    if(NOT TARGET ${dep})
      continue()  # a library from outside the tree (curses)
    endif()
    get_target_property(dep_dir ${dep} EST_FOLDER)
    if(NOT dep_dir)
      continue()
    endif()
    est_layer_of(${dep_dir} theirs)
    # A backend under platform/ stands on the platform itself.
    if(NOT theirs LESS own AND NOT dir MATCHES "^${dep_dir}/")
      message(FATAL_ERROR "${name} (${dir}) may not use ${dep} (${dep_dir}): "
                          "a folder uses only the layers below its own (cmake/Layers.cmake)")
    endif()
    get_target_property(dep_folders ${dep} EST_VIEW)
    list(APPEND folders ${dep_folders})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_target_properties(${name} PROPERTIES EST_FOLDER ${dir} EST_VIEW "${folders}")
  set_property(GLOBAL APPEND PROPERTY EST_LAYERED_LIBRARIES "${name}|${dir}")

  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${view})
  foreach(folder IN LISTS folders)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    string(REGEX REPLACE "^src/" "" inside "${folder}")
    file(MAKE_DIRECTORY ${view}/${inside})
    foreach(header IN LISTS headers)
      get_filename_component(file ${header} NAME)
      file(CREATE_LINK ${header} ${view}/${inside}/${file} SYMBOLIC)
    endforeach()
  endforeach()

  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_include_directories(${name} PRIVATE ${view})
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# A folder's library: its sources by glob, so that adding a file needs no
# edit here; a folder without sources (headers alone) is an interface
# library.
function(est_module name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  est_layered_library(${name} ${dir} ${ARGN})
endfunction()

# What a view cannot stop, checked on every build (cmake/CheckIncludes.cmake):
# curses, a system header, included outside the terminal backend, and an
# include that climbs out of its folder ("../").
function(est_check_includes)
  add_custom_target(est_include_check ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes that the layers' views cannot stop")
endfunction()
