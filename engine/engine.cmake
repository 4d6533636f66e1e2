# The embedded Zendal engine: SQLite underneath, the Zendal layer on top.
#
# Two libraries are opened by their sonames when first needed rather than
# linked, so that a start-up does not map them: libcrypt (password hashes,
# engine/password.cpp) and libxml2 (XMLTYPE values are checked as XML
# documents; XMLTABLE and XMLQUERY evaluate their XPath through it;
# engine/xmllib.cpp), which would bring ICU's data, zlib and lzma with it.
# Only their headers are used here.
find_library(CRYPT_LIBRARY crypt REQUIRED)
find_package(LibXml2 REQUIRED)
function(zeng_soname out library)
  set(name "")
  if(CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE headers ERROR_QUIET)
    if(headers MATCHES "SONAME +([^ \n]+)")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(NOT name)
    message(FATAL_ERROR "cannot read the soname of ${library}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
zeng_soname(ZENG_CRYPT_SONAME ${CRYPT_LIBRARY})
zeng_soname(ZENG_LIBXML2_SONAME ${LIBXML2_LIBRARY})
file(GLOB ZENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/kavel/*.cpp)
add_library(zengine STATIC ${ZENGINE_SOURCES})
target_include_directories(zengine PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(zengine SYSTEM PUBLIC ${LIBXML2_INCLUDE_DIRS})
target_compile_definitions(zengine PUBLIC ${LIBXML2_DEFINITIONS})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/xmllib.cpp PROPERTIES
  COMPILE_DEFINITIONS "ZENG_LIBXML2_SONAME=\"${ZENG_LIBXML2_SONAME}\"")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/password.cpp PROPERTIES
  COMPILE_DEFINITIONS "ZENG_CRYPT_SONAME=\"${ZENG_CRYPT_SONAME}\"")
target_link_libraries(zengine PUBLIC SQLite::SQLite3 Threads::Threads ${CMAKE_DL_LIBS})
# zplat_file holds the I/O-failure road the test builds count over.
foreach(dep zplat_number zplat_date zplat_file)
  if(TARGET ${dep})
    target_link_libraries(zengine PUBLIC ${dep})
  endif()
endforeach()
