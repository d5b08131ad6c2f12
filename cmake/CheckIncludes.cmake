cmake_minimum_required(VERSION 3.22)
# Run by the build (cmake -P): the includes that the layers' views cannot
# stop. Curses is a system header, found whatever the include path: only
# the terminal backend includes it. An include that climbs out of its
# folder ("../") would reach a folder the view leaves out.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} climbs REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][.][.]/")
  if(climbs)
    string(APPEND faults "\n  ${source}: an include that climbs out of its folder")
  endif()
  if(source MATCHES "/src/platform/terminal/")
    continue()
  endif()
  file(STRINGS ${source} curses
       REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](ncursesw/)?(n?curses|term)[.]h")
  if(curses)
    string(APPEND faults "\n  ${source}: includes curses, which only src/platform/terminal/ may")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the layering:${faults}")
endif()
