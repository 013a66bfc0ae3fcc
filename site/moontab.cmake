# moontab: the Moon's daily table and the table of lunar phases (included by site/CMakeLists.txt).
add_library(moontab_core STATIC moontab_table.cpp)
target_link_libraries(moontab_core PUBLIC site_core eclipse_core)

add_executable(moontab moontab_main.cpp)
target_link_libraries(moontab PRIVATE moontab_core)
