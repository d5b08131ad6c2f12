# Included before project(): without a C++ compiler, project() stops with a
# message that names no package, so the missing one is named here first.
if(NOT DEFINED CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
  find_program(EST_CXX_COMPILER NAMES c++ g++ clang++)
  if(NOT EST_CXX_COMPILER)
    message(FATAL_ERROR "est1040 cannot be built; missing: a C++ compiler (Debian package g++). "
                        "Install with: apt-get install g++")
  endif()
endif()
