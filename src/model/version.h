// The program's version text.
#pragma once

#include <string>

namespace velmora {

// The version is kVersionPrefix followed by the build number in upper-case hexadecimal. The
// package's version is read from these two lines by the build, so they are its only home.
inline constexpr char kVersionPrefix[] = "0.04.";
inline constexpr int kBuildNumber = 9335;
std::string VersionText();

}  // namespace velmora
