# The compiled help file beside vk.exe, read back with chmls: contents, pages and their links.
find_program(VK_CHMLS chmls REQUIRED)
add_test(NAME HelpFile
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/help_file.py ${VK_CHMLS}
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/vk.chm ${CMAKE_CURRENT_BINARY_DIR}/help_file)
