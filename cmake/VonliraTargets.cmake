# Helpers that build one subsystem's libraries and test suite from its folder.
#
# src/<sub>/            -> static library vonlira_<sub> (logic; no widgets)
# src/<sub>/widgets/    -> static library vonlira_<sub>_widgets (windows), when present
# EXCLUDE names sub-folders that build a library of their own.
# tests/<sub>/*.cpp     -> one GoogleTest program test_<sub>, every test labelled <sub>

function(vonlira_subsystem sub)
  cmake_parse_arguments(ARG "" "" "LINK;WIDGETS_LINK;EXCLUDE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  set(logic_sources "")
  set(widget_sources "")
  foreach(f ${all_sources})
    set(skip FALSE)
    foreach(ex ${ARG_EXCLUDE})
      if(f MATCHES "/${ex}/")
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    if(f MATCHES "/widgets/")
      list(APPEND widget_sources ${f})
    else()
      list(APPEND logic_sources ${f})
    endif()
  endforeach()
  list(FILTER logic_sources INCLUDE REGEX "\\.(cpp|h|qrc)$")
  set(has_cpp FALSE)
  foreach(f ${logic_sources})
    if(f MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(vonlira_${sub} STATIC ${logic_sources})
    target_include_directories(vonlira_${sub} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vonlira_${sub} PUBLIC ${ARG_LINK})
  else()
    add_library(vonlira_${sub} INTERFACE)
    target_include_directories(vonlira_${sub} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vonlira_${sub} INTERFACE ${ARG_LINK})
  endif()
  if(widget_sources)
    add_library(vonlira_${sub}_widgets STATIC ${widget_sources})
    target_link_libraries(vonlira_${sub}_widgets PUBLIC vonlira_${sub} Qt6::Widgets ${ARG_WIDGETS_LINK})
  endif()
endfunction()

# tests/<sub>/*.cpp run on QCoreApplication (GUI: on QApplication, for the
# subsystems whose logic and windows are tested together); tests/<sub>/widgets/
# makes a second program, test_<sub>_widgets, on QApplication. Both label <sub>.
function(vonlira_test_suite sub)
  cmake_parse_arguments(ARG "GUI" "" "LINK;WIDGETS_LINK" ${ARGN})
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(widget_tests ${test_sources})
  list(FILTER test_sources EXCLUDE REGEX "/widgets/")
  list(FILTER widget_tests INCLUDE REGEX "/widgets/")
  if(ARG_GUI)
    vonlira_test_program(test_${sub} ${sub} gui "${test_sources}" "${ARG_LINK}")
  else()
    vonlira_test_program(test_${sub} ${sub} core "${test_sources}" "${ARG_LINK}")
  endif()
  if(widget_tests)
    vonlira_test_program(test_${sub}_widgets ${sub} gui "${widget_tests}" "${ARG_LINK};${ARG_WIDGETS_LINK}")
  endif()
endfunction()

function(vonlira_test_program name label kind sources links)
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_main_${kind}.cpp)
  target_link_libraries(${name} PRIVATE vonlira_test_support ${links} GTest::gtest GTest::gmock)
  if(kind STREQUAL "gui")
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  # Table-driven suites name their cases with a name generator; without
  # NO_PRETTY_VALUES CTest would append GoogleTest's byte dump of each case's
  # parameter to that name.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
