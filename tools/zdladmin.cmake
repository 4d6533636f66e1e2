# zdladmin: creates databases of the embedded engine and manages their users.
add_executable(zdladmin ${CMAKE_CURRENT_LIST_DIR}/zdladmin.cpp)
target_link_libraries(zdladmin PRIVATE zengine)
set_target_properties(zdladmin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
