#pragma once
// Where a registry key of the set is exported: the RegFiles folder, the key's last component,
// ".reg". Two keys with the same last component share one file and so are one item of the set.

#include <string>

std::string GetRegFilePath(const std::string& strKeyPath);
