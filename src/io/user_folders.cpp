// The XDG base directories of the station's settings and data.
#include "io/user_folders.h"

#include <cstdlib>

namespace velmora {
namespace {

// $VARIABLE/velmora when the variable holds an absolute path, else ~/FALLBACK/velmora.
std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && *xdg == '/') return std::filesystem::path(xdg) / "velmora";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / fallback / "velmora";
}

}  // namespace

std::filesystem::path UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

}  // namespace velmora
