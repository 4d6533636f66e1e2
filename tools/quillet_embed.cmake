# quillet-embed: the example of a program that embeds libquillet through its
# C interface; the end-to-end cases of the web edition run through it.
add_executable(quillet_embed ${CMAKE_CURRENT_LIST_DIR}/quillet_embed.c)
set_target_properties(quillet_embed PROPERTIES OUTPUT_NAME quillet-embed C_STANDARD 11
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
target_include_directories(quillet_embed PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(quillet_embed PRIVATE quillet)
