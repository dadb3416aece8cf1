// The program's version text.
#pragma once

#include <string>

namespace velmora {

// "0.04." followed by the build number in upper-case hexadecimal.
inline constexpr int kBuildNumber = 9335;
std::string VersionText();

}  // namespace velmora
