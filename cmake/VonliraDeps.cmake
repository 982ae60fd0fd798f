# Every outside dependency, found once. A missing one stops configuration with
# the Debian package that provides it (scripts/install-deps installs them all).

function(vonlira_require_qt)
  find_package(Qt6 6.4 COMPONENTS Core Gui Widgets Sql Network Concurrent Test QUIET)
  foreach(comp Core Gui Widgets Sql Network Concurrent Test)
    if(NOT Qt6${comp}_FOUND)
      message(FATAL_ERROR "Qt6 ${comp} not found: install the Debian package qt6-base-dev (scripts/install-deps)")
    endif()
  endforeach()
  # The online-video player page.
  find_package(Qt6 6.4 COMPONENTS WebEngineWidgets QUIET)
  if(NOT Qt6WebEngineWidgets_FOUND)
    message(FATAL_ERROR "Qt6 WebEngineWidgets not found: install the Debian package qt6-webengine-dev (scripts/install-deps)")
  endif()
endfunction()
vonlira_require_qt()

find_package(Threads REQUIRED)
find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found: install the Debian package pkg-config")
endif()

# name: imported target suffix; module: pkg-config module; package: Debian package
macro(vonlira_pkg name module package)
  pkg_check_modules(VG_${name} QUIET IMPORTED_TARGET ${module})
  if(NOT VG_${name}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package ${package} (scripts/install-deps)")
  endif()
  add_library(vg::${name} ALIAS PkgConfig::VG_${name})
endmacro()

vonlira_pkg(fluidsynth fluidsynth libfluidsynth-dev)
vonlira_pkg(soundtouch soundtouch libsoundtouch-dev)
vonlira_pkg(portaudio portaudio-2.0 portaudio19-dev)
vonlira_pkg(alsa alsa libasound2-dev)
vonlira_pkg(avformat libavformat libavformat-dev)
vonlira_pkg(avcodec libavcodec libavcodec-dev)
vonlira_pkg(avutil libavutil libavutil-dev)
vonlira_pkg(swscale libswscale libswscale-dev)
vonlira_pkg(swresample libswresample libswresample-dev)
vonlira_pkg(zip libzip libzip-dev)

# The program opens FFmpeg at its first use (src/audio/ffmpeg_library.*) and
# links none of it: its code sees the headers only. Test programs that make
# their fixtures with FFmpeg link it themselves.
add_library(vonlira_ffmpeg_headers INTERFACE)
foreach(lib avformat avcodec avutil swscale swresample)
  target_include_directories(vonlira_ffmpeg_headers SYSTEM INTERFACE
    $<TARGET_PROPERTY:PkgConfig::VG_${lib},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_link_libraries(vonlira_ffmpeg_headers INTERFACE ${CMAKE_DL_LIBS})
vonlira_pkg(sqlite3 sqlite3 libsqlite3-dev)

# FluidSynth is opened at its first use too (src/audio/midi/fluidsynth_library.*):
# the program sees its headers only.
add_library(vonlira_fluidsynth_headers INTERFACE)
target_include_directories(vonlira_fluidsynth_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::VG_fluidsynth,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(vonlira_fluidsynth_headers INTERFACE ${CMAKE_DL_LIBS})

# PortAudio is opened when the outputs are first listed
# (src/audio/portaudio_library.*): the program sees its headers only.
add_library(vonlira_portaudio_headers INTERFACE)
target_include_directories(vonlira_portaudio_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::VG_portaudio,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(vonlira_portaudio_headers INTERFACE
  $<TARGET_PROPERTY:PkgConfig::VG_portaudio,INTERFACE_COMPILE_OPTIONS>)
target_link_libraries(vonlira_portaudio_headers INTERFACE ${CMAKE_DL_LIBS})

# libzip is opened at its first use (src/common/zip_library.*): the program
# sees its headers only.
add_library(vonlira_zip_headers INTERFACE)
target_include_directories(vonlira_zip_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::VG_zip,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(vonlira_zip_headers INTERFACE ${CMAKE_DL_LIBS})

if(NOT EXISTS /usr/include/ghostscript/iapi.h)
  message(FATAL_ERROR "Ghostscript API headers not found: install the Debian package libgs-dev (scripts/install-deps)")
endif()

if(VONLIRA_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest not found: install the Debian packages libgtest-dev and libgmock-dev (scripts/install-deps)")
  endif()
endif()

if(VONLIRA_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark not found: install the Debian package libbenchmark-dev (scripts/install-deps)")
  endif()
endif()
