/*
 * Turns the hexadecimal text of a build setting into bytes while compiling, so nothing is parsed
 * at run time, and hands out a pointer to them.
 */
#include "foundation/ConfigKey.h"

#ifndef VK_CONFIG_KEY_HEX
#error "VK_CONFIG_KEY_HEX must come from the build setting VK_CONFIG_KEY"
#endif

namespace {

constexpr uint8_t HexDigit(char ch)
{
    return ch >= '0' && ch <= '9' ? (uint8_t)(ch - '0')
           : ch >= 'a' && ch <= 'f' ? (uint8_t)(ch - 'a' + 10)
                                    : (uint8_t)(ch - 'A' + 10);
}

constexpr const char g_szKeyHex[] = VK_CONFIG_KEY_HEX;
// Seven bytes need 14 digits, and the terminating zero makes the array 15 long.
static_assert(sizeof(g_szKeyHex) == 2 * CONFIG_KEY_LENGTH + 1, "VK_CONFIG_KEY must be 14 hexadecimal digits");

struct KeyBytes
{
    uint8_t bytes[CONFIG_KEY_LENGTH];
};

constexpr KeyBytes ParseKey()
{
    KeyBytes key = {};
    // Two digits make one byte, high half first: 3f gives 3 * 16 + 15 = 63.
    for (uint32_t i = 0; i < CONFIG_KEY_LENGTH; ++i)
        key.bytes[i] = (uint8_t)(HexDigit(g_szKeyHex[2 * i]) << 4 | HexDigit(g_szKeyHex[2 * i + 1]));
    return key;
}

constexpr KeyBytes g_key = ParseKey();

} // namespace

const uint8_t* GetConfigKey()
{
    return g_key.bytes;
}
