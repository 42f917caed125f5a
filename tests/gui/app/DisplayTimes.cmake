# The display texts of times that depend on the time zone, in a program that runs with the zone
# pinned: Tokyo keeps no daylight-saving time, so its offset is the same whatever the date.
add_executable(DisplayTimes ${CMAKE_CURRENT_LIST_DIR}/DisplayTimes.cpp)
target_link_libraries(DisplayTimes PRIVATE vk_app GTest::gtest_main GTest::gmock)
vk_add_gtest_runs(DisplayTimes PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} ENVIRONMENT TZ=Asia/Tokyo)
