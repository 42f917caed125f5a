# The stand-in visual-style libraries that the painter and button tests load by full path.
vk_add_dll(StandInTheme
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/standin/StandInTheme.cpp
    DEF ${CMAKE_CURRENT_LIST_DIR}/standin/StandInTheme.def
    LIBS gdi32 user32)
vk_add_dll(StandInPartialTheme
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/standin/StandInTheme.cpp
    DEF ${CMAKE_CURRENT_LIST_DIR}/standin/StandInPartialTheme.def
    LIBS gdi32 user32)
