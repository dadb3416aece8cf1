// The user's own folders of the station, after the XDG base directories: settings under
// $XDG_CONFIG_HOME/velmora, data (certificates, the console's archives and audit log) under
// $XDG_DATA_HOME/velmora, with ~/.config and ~/.local/share when those are unset or not absolute.
#pragma once

#include <filesystem>

namespace velmora {

std::filesystem::path UserConfigFolder();
std::filesystem::path UserDataFolder();

}  // namespace velmora
