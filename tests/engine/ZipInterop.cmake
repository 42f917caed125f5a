# The zip archive writer and reader against the Linux zip tools: a small driver program run
# under wine by a Python test that checks its archives with unzip and zipfile and hands it
# archives made by those tools.
add_executable(vkziptool ZipInteropTool.cpp)
target_link_libraries(vkziptool PRIVATE vk_engine)
add_test(NAME ZipInterop
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/zip_interop.py ${CMAKE_CROSSCOMPILING_EMULATOR}
                 $<TARGET_FILE:vkziptool> ${CMAKE_CURRENT_BINARY_DIR}/zip_interop)
set_tests_properties(ZipInterop PROPERTIES TIMEOUT 600)
