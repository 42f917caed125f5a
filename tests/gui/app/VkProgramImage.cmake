# The built vk.exe as the loader sees it: no debugging information among the sections it maps, and
# that information beside it in the file the program names.
add_test(NAME VkProgramImage
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/program_image.py ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/vk.exe)
