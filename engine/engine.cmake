# The embedded Zendal engine: SQLite underneath, the Zendal layer on top.
find_library(CRYPT_LIBRARY crypt REQUIRED)
# XMLTYPE values are checked as XML documents; XMLTABLE and XMLQUERY
# evaluate their XPath through it.  The engine opens libxml2 by its soname
# when it first needs it (engine/xmllib.cpp), so it is not linked: a start-up
# would otherwise map it and ICU's data, zlib and lzma with it.  Only its
# headers are used here.
find_package(LibXml2 REQUIRED)
set(ZENG_LIBXML2_SONAME "")
if(CMAKE_OBJDUMP)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${LIBXML2_LIBRARY} OUTPUT_VARIABLE zeng_xml_headers ERROR_QUIET)
  if(zeng_xml_headers MATCHES "SONAME +([^ \n]+)")
    set(ZENG_LIBXML2_SONAME "${CMAKE_MATCH_1}")
  endif()
endif()
if(NOT ZENG_LIBXML2_SONAME)
  message(FATAL_ERROR "cannot read the soname of ${LIBXML2_LIBRARY}")
endif()
file(GLOB ZENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/kavel/*.cpp)
add_library(zengine STATIC ${ZENGINE_SOURCES})
target_include_directories(zengine PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(zengine SYSTEM PUBLIC ${LIBXML2_INCLUDE_DIRS})
target_compile_definitions(zengine PUBLIC ${LIBXML2_DEFINITIONS})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/xmllib.cpp PROPERTIES
  COMPILE_DEFINITIONS "ZENG_LIBXML2_SONAME=\"${ZENG_LIBXML2_SONAME}\"")
target_link_libraries(zengine PUBLIC SQLite::SQLite3 ${CRYPT_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS})
# zplat_file holds the I/O-failure road the test builds count over.
foreach(dep zplat_number zplat_date zplat_file)
  if(TARGET ${dep})
    target_link_libraries(zengine PUBLIC ${dep})
  endif()
endforeach()
