# The embedded Zendal engine: SQLite underneath, the Zendal layer on top.
find_library(CRYPT_LIBRARY crypt REQUIRED)
# XMLTYPE values are checked as XML documents; XMLTABLE and XMLQUERY
# evaluate their XPath through it.
find_package(LibXml2 REQUIRED)
file(GLOB ZENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/kavel/*.cpp)
add_library(zengine STATIC ${ZENGINE_SOURCES})
target_include_directories(zengine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zengine PUBLIC SQLite::SQLite3 ${CRYPT_LIBRARY} Threads::Threads LibXml2::LibXml2)
# zplat_file holds the I/O-failure road the test builds count over.
foreach(dep zplat_number zplat_date zplat_file)
  if(TARGET ${dep})
    target_link_libraries(zengine PUBLIC ${dep})
  endif()
endforeach()
