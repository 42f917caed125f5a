# Local-time conversions and the schedule's texts depend on the time zone and the user's locale,
# so this program runs with both pinned. Tokyo keeps no daylight-saving time: its offset is the
# same whatever the date of the run.
add_executable(LocalTimeTexts ${CMAKE_CURRENT_LIST_DIR}/LocalTimeTexts.cpp)
target_link_libraries(LocalTimeTexts PRIVATE vk_model vk_foundation GTest::gtest_main GTest::gmock)
vk_add_gtest_runs(LocalTimeTexts
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT}
               ENVIRONMENT TZ=Asia/Tokyo
               ENVIRONMENT_MODIFICATION LC_ALL=set:en_US.UTF-8)
