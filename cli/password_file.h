#pragma once
#include <string>

namespace genogram::cli {

// A password file's content without its final line break.
std::string readPasswordFile(const std::string& path);

}  // namespace genogram::cli
