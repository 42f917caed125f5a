#pragma once

#include <string>

// The folder of the running program, with "\" at its end and every "/" turned into "\".
std::string GetModuleFolder();
