# quillet_unit_test(NAME SOURCES file... LIBS lib...)
# One GoogleTest executable per test file group, so a broken test in one
# area never stops another area's tests from building.
function(quillet_unit_test name)
  if(NOT QUILLET_TESTS)
    return()
  endif()
  cmake_parse_arguments(QT "" "" "SOURCES;LIBS" ${ARGN})
  if(QUILLET_SHARED_TESTS)
    # The shared test library holds every static part of the tree; linking
    # one of them beside it would give the test two copies of its globals.
    list(TRANSFORM QT_LIBS REPLACE "^(quillet_core|zengine|zplatform|zplat_.*)$" quillet_testlib)
    list(REMOVE_DUPLICATES QT_LIBS)
  endif()
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # The trees are compiled in: a list-valued ENVIRONMENT does not survive
  # test discovery intact.
  target_compile_definitions(${name} PRIVATE
    QUILLET_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUILLET_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUILLET_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# quillet_platform_library(NAME SOURCES file... LIBS lib...)
function(quillet_platform_library name)
  cmake_parse_arguments(QP "" "" "SOURCES;LIBS" ${ARGN})
  # A service whose sources are still being written must not stop the rest
  # of the tree from configuring: missing files are reported and skipped.
  set(present "")
  foreach(src ${QP_SOURCES})
    if(IS_ABSOLUTE ${src})
      set(path ${src})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(EXISTS ${path})
      list(APPEND present ${src})
    else()
      message(WARNING "${name}: source ${src} does not exist")
    endif()
  endforeach()
  if(NOT present)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    return()
  endif()
  add_library(${name} STATIC ${present})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QP_LIBS})
endfunction()
