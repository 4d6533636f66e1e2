# The message compiler, run at build time by msg/msg.cmake.
add_executable(msgc ${CMAKE_CURRENT_LIST_DIR}/msgc.cpp)
target_link_libraries(msgc PRIVATE zplat_msg)
set_target_properties(msgc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
