cmake_minimum_required(VERSION 3.22)
# Run by the build (cmake -P): the includes that the layers' views cannot
# stop. A system header is found whatever the include path, so each folder
# has an allow-list: the C++ standard library anywhere, and beside it only
# what the folder's groups below name, for the folder and the folders under
# it. A header of the tree is named from src/ ("record/client_record.h"):
# an absolute path, a climb ("../") or a path from the including file's own
# folder ("terminal/term_keys.h" from platform/) would reach past the view.
# SOURCE_DIR: the tree; FILES (optional): check these alone, named from it.

# The C++ standard library's headers, less the ones that reach the
# operating system (files and the standard streams, the environment, the
# clock, the locale, signals, long jumps), which the Env and the Console
# stand for outside platform/.
set(standard_headers
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits cmath codecvt compare complex concepts condition_variable
    coroutine cstdarg cstddef cstdint cstring cuchar cwchar cwctype deque
    exception execution format forward_list functional future initializer_list iomanip ios
    iosfwd istream iterator latch limits list locale map memory memory_resource mutex new
    numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore
    set shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
    string_view syncstream system_error thread tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector version)

# The groups of headers beyond it, as regular expressions of the name.
# os: the C library's own headers and POSIX (any other group's header
# left out); curses: curses and terminfo; intrinsics: the compilers' SIMD
# headers; web: the browser's platform.
set(group_os "^((sys|arpa|net|netinet|linux|asm)/.*|[a-z0-9_]+[.]h|cstdio|cstdlib|ctime|clocale|csignal|csetjmp|filesystem|fstream|iostream)$")
set(group_curses "^(n?cursesw?/.*|n?cursesw?[.]h|term[.]h|termcap[.]h|unctrl[.]h)$")
set(group_intrinsics "^([a-z0-9]*intrin[.]h|arm_(neon|sve|acle)[.]h|altivec[.]h)$")
set(group_web "^(emscripten[.]h|emscripten/.*)$")
set(other_groups curses intrinsics web)
# FOLDER:GROUP, FOLDER from src/; a group a folder has, the folders under
# it have too. Any other folder has the standard library alone.
set(folder_groups platform:os platform/terminal:curses platform/web:web fast:intrinsics)

# Whether group `group` lets `header` in.
function(group_takes group header out)
  set(takes FALSE)
  if(header MATCHES "${group_${group}}")
    set(takes TRUE)
    if(group STREQUAL "os")
      foreach(other IN LISTS other_groups)
        if(header MATCHES "${group_${other}}")
          set(takes FALSE)
        endif()
      endforeach()
    endif()
  endif()
  set(${out} ${takes} PARENT_SCOPE)
endfunction()

if(FILES)
  set(sources "")
  foreach(f IN LISTS FILES)
    list(APPEND sources ${SOURCE_DIR}/${f})
  endforeach()
else()
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
endif()

set(faults "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH path ${SOURCE_DIR}/src ${source})
  get_filename_component(folder ${path} DIRECTORY)
  set(groups "")
  foreach(entry IN LISTS folder_groups)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 owner)
    list(GET entry 1 group)
    if(folder STREQUAL owner OR folder MATCHES "^${owner}/")
      list(APPEND groups ${group})
    endif()
  endforeach()

  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*(include|include_next|import)([^a-z_]|$)")
  foreach(line IN LISTS lines)
    set(fault "")
    if(line MATCHES "^[ \t]*#[ \t]*(include_next|import)")
      set(fault "${CMAKE_MATCH_1}, which the views cannot follow")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(header ${CMAKE_MATCH_1})
      if(NOT header IN_LIST standard_headers)
        set(fault "<${header}>, which src/${folder}/ may not include")
        foreach(group IN LISTS groups)
          group_takes(${group} ${header} takes)
          if(takes)
            set(fault "")
          endif()
        endforeach()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      get_filename_component(under ${header} DIRECTORY)
      if(header MATCHES "^/" OR header MATCHES "(^|/)[.][.]?/" OR header MATCHES "[\\]")
        set(fault "\"${header}\", a path that reaches past the view")
      elseif(under STREQUAL "" AND NOT folder STREQUAL "")
        set(fault "\"${header}\", not named from src/ (\"${folder}/...\")")
      elseif(NOT under STREQUAL "" AND NOT IS_DIRECTORY ${SOURCE_DIR}/src/${under})
        set(fault "\"${header}\", not named from src/")
      endif()
    else()
      set(fault "an include that names no header in <> or \"\"")
    endif()
    if(fault)
      string(APPEND faults "\n  src/${path}: ${fault}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the layering (cmake/CheckIncludes.cmake):${faults}")
endif()
