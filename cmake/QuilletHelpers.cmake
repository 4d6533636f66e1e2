# quillet_unit_test(NAME SOURCES file... LIBS lib...)
# One GoogleTest executable per test file group, so a broken test in one
# area never stops another area's tests from building.
function(quillet_unit_test name)
  if(NOT QUILLET_TESTS)
    return()
  endif()
  cmake_parse_arguments(QT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUILLET_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILLET_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# quillet_platform_library(NAME SOURCES file... LIBS lib...)
function(quillet_platform_library name)
  cmake_parse_arguments(QP "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${QP_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QP_LIBS})
endfunction()
