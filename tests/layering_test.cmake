cmake_minimum_required(VERSION 3.22)
# First, for every layered library and every folder of the tree: with the
# very flags the build compiles the library's headers with
# (compile_commands.json), a header of a folder whose layer is not below
# the library's own (other than its own folder, or the platform a backend
# stands on) is not found, and a header of its own folder is.
#
# Then, in a copy of the tree built apart, the includes that the views
# alone let through fail the build: each planted file below, and the build
# names it. Stops at the first case that goes otherwise, naming it.
include(${SOURCE_DIR}/cmake/Layers.cmake)
string(REPLACE "," ";" libraries "${LIBRARIES}")
file(READ ${BINARY_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")

# The compiler's arguments for a source of library `name`, less the source,
# the output and the dependency files.
function(flags_of name out)
  foreach(i RANGE ${last})
    string(JSON command GET "${commands}" ${i} command)
    if(NOT command MATCHES "CMakeFiles/${name}[.]dir/")
      continue()
    endif()
    string(JSON file GET "${commands}" ${i} file)
    separate_arguments(args UNIX_COMMAND "${command}")
    set(kept "")
    set(skip FALSE)
    foreach(arg IN LISTS args)
      if(skip)
        set(skip FALSE)
      elseif(arg MATCHES "^-(o|MT|MF|MQ)$")
        set(skip TRUE)
      elseif(NOT arg MATCHES "^-(c|MD|MMD)$" AND NOT arg STREQUAL file)
        list(APPEND kept "${arg}")
      endif()
    endforeach()
    set(${out} "${kept}" PARENT_SCOPE)
    return()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(folders "")
foreach(entry IN LISTS libraries)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 1 dir)
  list(APPEND folders ${dir})
endforeach()

set(probe ${BINARY_DIR}/layering_probe.cpp)
set(cases 0)
foreach(entry IN LISTS libraries)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 dir)
  flags_of(${name}_headers flags)
  file(GLOB own_headers ${SOURCE_DIR}/${dir}/*.h)
  if(NOT flags AND own_headers)
    message(FATAL_ERROR "${name}: its headers are not compiled alone (cmake/Layers.cmake)")
  elseif(NOT flags)
    continue()  # a folder without headers: nothing to include from it
  endif()
  est_layer_of(${dir} own)
  foreach(folder IN LISTS folders)
    est_layer_of(${folder} theirs)
    if(folder STREQUAL dir)
      set(expect found)
    elseif(NOT theirs LESS own AND NOT dir MATCHES "^${folder}/")
      set(expect missing)
    else()
      continue()  # below: found when linked
    endif()
    file(GLOB headers ${SOURCE_DIR}/${folder}/*.h)
    list(SORT headers)
    list(GET headers 0 header)
    file(RELATIVE_PATH include ${SOURCE_DIR}/src ${header})
    file(WRITE ${probe} "#include \"${include}\"\n")
    execute_process(COMMAND ${flags} -E ${probe} -o /dev/null
                    WORKING_DIRECTORY ${BINARY_DIR}
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE err)
    if(expect STREQUAL found AND failed)
      message(FATAL_ERROR "${name}: its own \"${include}\" is not found: ${err}")
    endif()
    if(expect STREQUAL missing AND NOT (failed AND err MATCHES "No such file"))
      message(FATAL_ERROR "${name} (${dir}) can include \"${include}\" against the layering")
    endif()
    math(EXPR cases "${cases} + 1")
  endforeach()
endforeach()
message(STATUS "${cases} includes went as the layering says")

# The copy: the tree's build files and sources, configured without tests.
set(probe_root ${BINARY_DIR}/layering_probe)
set(tree ${probe_root}/tree)
set(build ${probe_root}/build)
file(REMOVE_RECURSE ${tree})
file(MAKE_DIRECTORY ${tree})
foreach(item CMakeLists.txt cmake src doc packaging examples completion README.md LICENSE)
  if(EXISTS ${SOURCE_DIR}/${item})
    file(COPY ${SOURCE_DIR}/${item} DESTINATION ${tree})
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${build} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Debug
                        -DEST_BUILD_TESTS=OFF
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "the copy of the tree does not configure: ${out}")
endif()

# Builds `targets` of the copy; `result` is "" when the build passes, else
# its output.
function(build_copy result)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j 2 --target ${ARGN}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT failed)
    set(out "")
  elseif(out STREQUAL "")
    set(out "(a failure that printed nothing)")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

build_copy(out est_include_check est_record_headers est_fast_headers)
if(out)
  message(FATAL_ERROR "the copy of the tree, as it is, does not build: ${out}")
endif()

# Each planted at once, with what the include check says of it (nothing
# of the two headers for the header checks below: their includes are well
# formed).
set(said "")
macro(plant file text says)
  file(WRITE ${tree}/${file} "${text}\n")
  if(NOT "${says}" STREQUAL "")
    list(APPEND said "${file}: ${says}")
  endif()
endmacro()
plant(src/record/probe_upward.h "#include \"names/names_file.h\"" "")
plant(src/fast/probe_above.h "#include \"record/client_record.h\"" "")
plant(src/estimate/probe_absolute.h "#include \"${tree}/src/names/names_file.h\"" "\"/")
plant(src/estimate/probe_climb.cpp "#include \"../names/names_file.h\"" "\"[.][.]/")
plant(src/platform/probe_near.cpp "#include \"terminal/term_keys.h\""
      "\"terminal/term_keys.h\", not named from src/")
plant(src/names/probe_beep.cpp "#include <cursesw.h>\nvoid ProbeBeep() { beep(); }"
      "<cursesw.h>, which src/names/ may not")
plant(src/estimate/probe_pid.cpp "#include <unistd.h>\nint ProbePid() { return getpid(); }"
      "<unistd.h>, which src/estimate/ may not")
plant(src/names/probe_simd.h "#include <emmintrin.h>" "<emmintrin.h>, which src/names/ may not")
plant(src/fast/probe_os.h "#include <fcntl.h>" "<fcntl.h>, which src/fast/ may not")
plant(src/textout/probe_stdio.cpp "#include <cstdio>\nvoid ProbePrint() { std::puts(\"x\"); }"
      "<cstdio>, which src/textout/ may not")
plant(src/platform/probe_curses.cpp "#include <ncursesw/curses.h>"
      "<ncursesw/curses.h>, which src/platform/ may not")

build_copy(out est_include_check)
if(NOT out)
  message(FATAL_ERROR "the include check lets every planted include through")
endif()
foreach(says IN LISTS said)
  if(NOT out MATCHES "${says}")
    message(FATAL_ERROR "the include check does not say \"${says}\": ${out}")
  endif()
endforeach()

# A header of a lower folder that reaches up, which only a folder above
# includes, and a header of src/fast/, whose library compiles nothing:
# compiled alone, each fails the build.
foreach(case "est_record_headers|probe_upward[.]cpp|names/names_file[.]h"
             "est_fast_headers|probe_above[.]cpp|record/client_record[.]h")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 target)
  list(GET parts 1 unit)
  list(GET parts 2 missing)
  build_copy(out ${target})
  if(NOT out MATCHES "${unit}" OR NOT out MATCHES "${missing}")
    message(FATAL_ERROR "${target} builds its planted header: ${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${probe_root})
message(STATUS "every planted include failed the build")
