# The one builder of test stays (support/stay_builder.h), for the tests and for the fuzz seeds:
# the fuzz build, which has no tests, takes it from here too.
include_guard(GLOBAL)
add_library(talven_stay_builder STATIC ${CMAKE_CURRENT_LIST_DIR}/stay_builder.cpp)
target_include_directories(talven_stay_builder PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(talven_stay_builder PUBLIC talven_stay talven_tables)
talven_warnings(talven_stay_builder)
