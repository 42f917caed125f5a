#pragma once
// The system's one built-in key: it encrypts the settings and configuration files and the
// portable form of a stored password. Every installation has the same key, so a configuration
// written by one is readable by another; its value is a setting of the build (VK_CONFIG_KEY).

#include <cstdint>

const uint32_t CONFIG_KEY_LENGTH = 7;

// The CONFIG_KEY_LENGTH bytes of the key.
const uint8_t* GetConfigKey();
