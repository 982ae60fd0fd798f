# Registers a GoogleTest program with CTest as one test per test suite (a
# suite's tests share one process; a suite of more than eight tests is run in
# parts of eight), listed when ctest runs, so a rebuilt program brings its new
# tests without re-running cmake.
#
# A process of a test program costs about a second of CPU before its first
# test (loading a large sanitizer binary, Qt's set-up, the leak check at the
# end); one process a suite instead of one a test makes the whole run several
# times cheaper. A single test still runs alone through the program itself:
#   build/sanitize/tests/shell/test_shell --gtest_filter=Suite.Test

set(_vonlira_suites_script ${CMAKE_CURRENT_LIST_FILE})

function(vonlira_register_suites target label)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(VONLIRA_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")
set(VONLIRA_SUITES_NAME \"${target}\")
set(VONLIRA_SUITES_LABEL \"${label}\")
set(VONLIRA_SUITES_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${_vonlira_suites_script}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Run by ctest through the file above: lists the program's tests and adds one
# test per suite. A program not built (the thread-sanitizer build makes only
# some) gets one unlabelled placeholder that fails, so a label filter leaves it
# out and an unfiltered run says what is missing.
set(_vonlira_tests_per_part 8)

function(_vonlira_add_suite_part name filter)
  add_test(${name} ${VONLIRA_SUITES_PROGRAM} --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES
    LABELS ${VONLIRA_SUITES_LABEL}
    TIMEOUT 600
    WORKING_DIRECTORY ${VONLIRA_SUITES_DIR}
    ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

function(_vonlira_add_suite_parts suite tests)
  list(LENGTH tests count)
  if(count LESS_EQUAL _vonlira_tests_per_part)
    _vonlira_add_suite_part(${suite} "${suite}.*")
    return()
  endif()
  set(part 1)
  set(filter "")
  set(in_part 0)
  foreach(test IN LISTS tests)
    string(APPEND filter ":${test}")
    math(EXPR in_part "${in_part} + 1")
    if(in_part EQUAL _vonlira_tests_per_part)
      string(SUBSTRING "${filter}" 1 -1 filter)
      _vonlira_add_suite_part(${suite}:${part} "${filter}")
      math(EXPR part "${part} + 1")
      set(filter "")
      set(in_part 0)
    endif()
  endforeach()
  if(filter)
    string(SUBSTRING "${filter}" 1 -1 filter)
    _vonlira_add_suite_part(${suite}:${part} "${filter}")
  endif()
endfunction()

if(DEFINED VONLIRA_SUITES_PROGRAM)
  if(NOT EXISTS "${VONLIRA_SUITES_PROGRAM}")
    add_test(${VONLIRA_SUITES_NAME}_NOT_BUILT ${VONLIRA_SUITES_PROGRAM})
  else()
    # Listing needs no display and leaks nothing worth reporting.
    execute_process(
      COMMAND env QT_QPA_PLATFORM=offscreen "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0"
              "${VONLIRA_SUITES_PROGRAM}" --gtest_list_tests
      WORKING_DIRECTORY "${VONLIRA_SUITES_DIR}"
      TIMEOUT 60
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE listing_errors
      RESULT_VARIABLE listing_result)
    if(NOT listing_result EQUAL 0)
      message(WARNING "${VONLIRA_SUITES_PROGRAM} --gtest_list_tests failed (${listing_result}): ${listing_errors}")
      add_test(${VONLIRA_SUITES_NAME}_CANNOT_LIST ${VONLIRA_SUITES_PROGRAM} --gtest_list_tests)
    else()
      # A suite's line starts at the left margin and ends with a dot, its
      # tests follow indented; a parameterised one carries a comment after.
      # A long suite is run in parts, so one slow suite does not hold up the
      # end of a parallel run.
      string(REPLACE "\n" ";" lines "${listing}")
      set(suite "")
      set(tests "")
      foreach(line IN LISTS lines ITEMS "")
        if(line MATCHES "^  ([^ ]+)")
          list(APPEND tests "${suite}.${CMAKE_MATCH_1}")
          continue()
        endif()
        if(tests)
          _vonlira_add_suite_parts("${suite}" "${tests}")
        endif()
        set(tests "")
        if(line MATCHES "^([^ ]+)\\.")
          set(suite ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endif()
  endif()
endif()
