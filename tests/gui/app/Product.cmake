# The product as a user has it: vk.exe, vke.exe, vkstop.exe, vkfirstrun.exe, Faultview.dll and the
# Explorer extension installed together and run side by side. They know only the channel's plain
# names, the engine's mutex and window class, and the tests replace the prefix's mail and web
# handlers and register the extension: one test at a time with the display. VkNewSet starts the
# engine with no set, for the new-set wizard vk opens; VkUnreadableSettings with a settings file it
# cannot read.
foreach(product_test IN ITEMS ProductCrash ProductShutdown ProductShutdownLoops ProductFirstStart ProductExplorer
                              ProductSchedule VkNewSet VkUnreadableSettings)
    vk_add_gtest(${product_test} PROGRAM ProductTests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/${product_test}.cpp
        LIBS vk_app vk_ui_testing vk_model vk_foundation ole32 shell32 uuid
        DEPENDS vk vke vkstop vkfirstrun Faultview VKShellExt MapiStandIn CommandRecorder
        PROPERTIES RESOURCE_LOCK display)
    target_include_directories(${product_test} PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
endforeach()
