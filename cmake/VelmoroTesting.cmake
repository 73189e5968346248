# velmoro_add_test(<name> SOURCES ... [LIBS ...] [UI] [SERVICES] [SYSTEM] [DEPENDS ...] [DEFINES ...]
#                  [LABELS ...] [TIMEOUT s] [COST n])
#   Logic tests link velmoro_core; UI tests (UI) link velmoro_ui and run offscreen.
#   SERVICES: the test runs the demo services program (VELMORO_DEMO_SERVICES_PROGRAM names it).
#   SYSTEM: the test runs or reads built programs rather than logic alone.
#   COST: a long test, started before the short ones so it does not end a parallel run alone.
#   Logic tests (neither UI, SERVICES nor SYSTEM) are the set the sanitizer build runs
#   (label "unit"). VELMORO_LOGIC_TESTS and VELMORO_OTHER_TESTS choose which sets a
#   build holds, so CI compiles each test once: the others in the main build, the
#   logic tests under the sanitizers.
option(VELMORO_LOGIC_TESTS "Build the logic tests" ON)
option(VELMORO_OTHER_TESTS "Build the UI, demo-services and system tests" ON)
set_property(GLOBAL PROPERTY VELMORO_UNIT_TESTS "")

# Test code runs little and is compiled often: it is compiled without
# optimisation whatever the build type (the libraries it tests keep theirs).
#
# Most of a test's compile time goes into the same outside headers: the tests
# of each kind (logic, UI) share one precompiled header, tests/support/
# test_prelude.h or ui_test_prelude.h. The compiler takes it only where every
# macro is as it was when it was built, and Qt's test target gives each test
# its own folders (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR; read by
# QFINDTESTDATA alone, which no test uses): both are undefined. A test whose
# flags part from its kind's fails to compile rather than silently parsing
# everything again.
option(VELMORO_TEST_PCH "Share precompiled headers among the tests" ON)
set(_velmoro_test_flags -O0 -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

function(_velmoro_test_prelude kind)
  set(prelude velmoro_${kind}_test_prelude)
  add_library(${prelude} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test_prelude.cpp)
  target_link_libraries(${prelude} PRIVATE velmoro_options Qt6::Test velmoro_test_support)
  if(kind STREQUAL "ui")
    target_link_libraries(${prelude} PRIVATE velmoro_ui)
    target_precompile_headers(${prelude} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ui_test_prelude.h)
  else()
    target_link_libraries(${prelude} PRIVATE velmoro_core)
    target_precompile_headers(${prelude} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_prelude.h)
  endif()
  target_compile_options(${prelude} PRIVATE ${_velmoro_test_flags})
  set_target_properties(${prelude} PROPERTIES AUTOMOC OFF)
endfunction()

# velmoro_test_code(<target> logic|ui): compiles the target as test code. It
# links what the tests of that kind link (velmoro_test_support and
# velmoro_core or velmoro_ui).
function(velmoro_test_code target kind)
  target_compile_options(${target} PRIVATE ${_velmoro_test_flags})
  if(NOT VELMORO_TEST_PCH)
    return()
  endif()
  if(NOT TARGET velmoro_${kind}_test_prelude)
    _velmoro_test_prelude(${kind})
  endif()
  target_compile_options(${target} PRIVATE -Werror=invalid-pch)
  target_precompile_headers(${target} REUSE_FROM velmoro_${kind}_test_prelude)
  # The moc unit is empty when the test includes its own moc file.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(velmoro_add_test name)
  cmake_parse_arguments(T "UI;SERVICES;SYSTEM" "TIMEOUT;COST" "SOURCES;LIBS;LABELS;DEPENDS;DEFINES" ${ARGN})
  if(T_UI AND NOT VELMORO_BUILD_UI)
    return()
  endif()
  if(T_SERVICES AND NOT TARGET velmoro-demo-services)
    return()
  endif()
  if(T_UI OR T_SERVICES OR T_SYSTEM)
    if(NOT VELMORO_OTHER_TESTS)
      return()
    endif()
  elseif(NOT VELMORO_LOGIC_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE velmoro_options Qt6::Test velmoro_test_support ${T_LIBS})
  if(T_UI)
    target_link_libraries(${name} PRIVATE velmoro_ui)
    velmoro_test_code(${name} ui)
    set(_labels ui ${T_LABELS})
  else()
    target_link_libraries(${name} PRIVATE velmoro_core)
    velmoro_test_code(${name} logic)
    if(T_SERVICES)
      set(_labels services ${T_LABELS})
    elseif(T_SYSTEM)
      set(_labels system ${T_LABELS})
    else()
      set(_labels unit ${T_LABELS})
      set_property(GLOBAL APPEND PROPERTY VELMORO_UNIT_TESTS ${name})
    endif()
  endif()
  if(T_SERVICES)
    list(APPEND T_DEPENDS velmoro-demo-services)
    list(APPEND T_DEFINES VELMORO_DEMO_SERVICES_PROGRAM="$<TARGET_FILE:velmoro-demo-services>")
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_DEFINES)
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${_labels}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1")
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
endfunction()

function(velmoro_finish_tests)
  get_property(_tests GLOBAL PROPERTY VELMORO_UNIT_TESTS)
  add_custom_target(velmoro_unit_tests)
  if(_tests)
    add_dependencies(velmoro_unit_tests ${_tests})
  endif()
endfunction()
