# Compiles through ccache when it is installed, so that a build folder made
# again from the same sources takes its objects from the cache.
#
# Every library and test program compiles with a precompiled header, and
# ccache caches such a compile only when told to overlook what it cannot
# check itself:
#   pch_defines, time_macros
#                   the macros a precompiled header holds (its #defines,
#                   __DATE__, __TIME__) are not seen one by one; the hash of
#                   the .gch file stands for them (no code here uses the
#                   time macros, and CMake includes the header first)
#   include_file_mtime, include_file_ctime
#                   the header and its .gch are written moments before the
#                   compiles that include them, and ccache would otherwise
#                   take files that new for ones still being edited and
#                   compile without its cache
# The .gch itself is made anew in each build folder (ccache does not keep
# it); GCC makes it byte for byte the same, so the objects that use it are
# found in the cache.
#
# The base folder is the source tree: build folders under it (build/...) hash
# the same relative paths, so a second release folder can reuse the first
# one's objects (debug builds also hash their folder: those only reuse within
# the same folder). Debian 12's ccache (4.7) takes its settings from the
# environment only, hence the env wrapper.

find_program(CCACHE_PROGRAM ccache)
if(NOT CCACHE_PROGRAM)
  return()
endif()

set(VONLIRA_CCACHE_LAUNCHER
  ${CMAKE_COMMAND} -E env
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
  ${CCACHE_PROGRAM})
set(CMAKE_CXX_COMPILER_LAUNCHER ${VONLIRA_CCACHE_LAUNCHER})
set(CMAKE_C_COMPILER_LAUNCHER ${VONLIRA_CCACHE_LAUNCHER})
