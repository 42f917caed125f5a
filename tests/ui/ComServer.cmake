# The test COM server: a DLL built like the shell extension, with its type library from IDL, its
# registry script and its exports.
vk_add_type_library(vk_ui_com_typelib IDL ${CMAKE_CURRENT_LIST_DIR}/com/UiComTestServer.idl)
list(GET vk_ui_com_typelib 2 vk_ui_com_iids)
vk_add_dll(UiComTestServer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/com/UiComTestServer.cpp ${VK_COM_SERVER_EXPORTS} ${vk_ui_com_iids}
    DEF ${CMAKE_CURRENT_LIST_DIR}/com/UiComTestServer.def
    RC ${CMAKE_CURRENT_LIST_DIR}/com/UiComTestServer.rc
    RESOURCE_DEPENDS ${vk_ui_com_typelib} ${CMAKE_CURRENT_LIST_DIR}/com/UiComTestServer.rgs
    LIBS vk_ui)
target_include_directories(UiComTestServer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/com)

vk_add_gtest(UiComServerTest PROGRAM UiTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/UiComServerTest.cpp ${vk_ui_com_iids}
    LIBS vk_ui_testing
    DEPENDS UiComTestServer)
target_include_directories(UiComServerTest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
