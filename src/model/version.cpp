// The version text: the prefix and the build number in upper-case hex, built from the low digit up.
#include "model/version.h"

namespace velmora {

std::string VersionText() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned n = kBuildNumber; n > 0; n /= 16) hex.insert(hex.begin(), kDigits[n % 16]);
  if (hex.empty()) hex = "0";
  return kVersionPrefix + hex;
}

}  // namespace velmora
