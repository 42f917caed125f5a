# The failing program of the crash report tests, and a stand-in for the crash-report library
# (named FaultviewTest.dll here; the tests copy it beside the program as Faultview.dll).
add_executable(CrashTestChild ${CMAKE_CURRENT_LIST_DIR}/CrashTestChild.cpp)
target_link_libraries(CrashTestChild PRIVATE vk_foundation)

add_library(FaultviewTest SHARED ${CMAKE_CURRENT_LIST_DIR}/FaultviewTestDll.cpp)
set_target_properties(FaultviewTest PROPERTIES PREFIX "")
add_dependencies(CrashReportTest CrashTestChild FaultviewTest)
