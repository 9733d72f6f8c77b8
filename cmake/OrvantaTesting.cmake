# orv_add_qtest(NAME SOURCES file... LIBS lib... [GUI])
# A Qt Test executable registered with CTest. Tests find their data through the
# ORVANTA_TESTDATA compile definition (tests/data), never through the working directory.
# Without GUI the test runs with QT_QPA_PLATFORM=offscreen anyway, so that nothing ever
# needs a display.
function(orv_add_qtest name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    ORVANTA_TESTDATA="${PROJECT_SOURCE_DIR}/tests/data"
    ORVANTA_BINDIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
    TIMEOUT 300)
endfunction()
