# What door tests build on, here and in a door author's project:
#
#   gantry_records            reads and writes the BBS's binary files (node
#                             files, CONFER.CFG, BBS.DAT); fixtures use it
#   gantry_door_test_support  the scripted caller (tests/support/door_caller.h)
#                             and its ANSI terminal, the temporary board and
#                             its records, the in-process run of a program;
#                             only where GoogleTest is installed
#
# A door's test links its door sources and gantry_door_test_support:
#
#   add_executable(mydoor_test mydoor_test.cpp mydoor.cpp)
#   target_link_libraries(mydoor_test PRIVATE gantry_door_test_support GTest::gtest_main)

# In a door project they build only for a test that asks for them.
set(GANTRY_SUPPORT_SCOPE)
if(NOT GANTRY_TOP_LEVEL)
  set(GANTRY_SUPPORT_SCOPE EXCLUDE_FROM_ALL)
endif()

file(GLOB RECORDS_SOURCES CONFIGURE_DEPENDS ${GANTRY_ROOT}/tools/records/*.cpp)
add_library(gantry_records STATIC ${GANTRY_SUPPORT_SCOPE} ${RECORDS_SOURCES})
target_include_directories(gantry_records PUBLIC ${GANTRY_ROOT} ${GANTRY_ROOT}/include)

find_package(GTest QUIET)
if(GTest_FOUND)
  set(DOOR_TEST_SUPPORT_DIR ${GANTRY_ROOT}/tests/support)
  add_library(gantry_door_test_support STATIC ${GANTRY_SUPPORT_SCOPE}
              ${DOOR_TEST_SUPPORT_DIR}/caller_terminal.cpp ${DOOR_TEST_SUPPORT_DIR}/door_caller.cpp
              ${DOOR_TEST_SUPPORT_DIR}/fixtures.cpp ${DOOR_TEST_SUPPORT_DIR}/kit_run.cpp
              ${DOOR_TEST_SUPPORT_DIR}/session_reset.cpp)
  target_include_directories(gantry_door_test_support PUBLIC ${GANTRY_ROOT} ${GANTRY_ROOT}/tests)
  target_link_libraries(gantry_door_test_support PUBLIC gantry_door gantry_kit gantry_host gantry_records GTest::gtest)
endif()
