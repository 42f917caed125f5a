# The built-in key of the settings files and of the portable stored password. Files written by
# one installation are read by every other, so the value must stay the same across builds.
set(VK_CONFIG_KEY "5A1C93E7406BD2" CACHE STRING
    "Built-in 7-byte key of settings/configuration files and stored passwords, 14 hex digits")
if(NOT VK_CONFIG_KEY MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "VK_CONFIG_KEY must be 14 hexadecimal digits")
endif()
string(LENGTH "${VK_CONFIG_KEY}" vk_config_key_length)
if(NOT vk_config_key_length EQUAL 14)
    message(FATAL_ERROR "VK_CONFIG_KEY must be 14 hexadecimal digits")
endif()
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/ConfigKey.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "VK_CONFIG_KEY_HEX=\"${VK_CONFIG_KEY}\"")
