# A DLL that keeps and shows its own dialog, as the crash-report library does.
vk_add_dll(UiDialogDll
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlldialog/UiDialogDll.cpp
    DEF ${CMAKE_CURRENT_LIST_DIR}/dlldialog/UiDialogDll.def
    RC ${CMAKE_CURRENT_LIST_DIR}/dlldialog/UiDialogDll.rc
    RESOURCE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/dlldialog/UiDialogDllIds.h
    LIBS vk_ui)
target_include_directories(UiDialogDll PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dlldialog)

vk_add_gtest(UiDllDialogTest PROGRAM UiProgramTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/UiDllDialogTest.cpp LIBS vk_ui_testing
    DEPENDS UiDialogDll PROPERTIES ${VK_UI_DISPLAY_TEST})
