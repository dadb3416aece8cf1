// Per-user settings of OPC UA servers (velmora/servers.conf under the XDG config folder) and password files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace velmora::opcua {

// How the station meets one server. Credentials never live in a project file: the password is in a
// file of its own, readable by its owner only.
struct ServerSettings {
  std::string policy = "None";  // None, Basic256Sha256, Aes128_Sha256_RsaOaep
  std::string mode = "None";    // None, Sign, SignAndEncrypt
  std::string user;             // empty: anonymous
  std::filesystem::path password_file;
  bool reconnect = true;  // off: a lost connection comes back only through "Обновить OPC"
};

// The file's sections by server name (the opc.tcp URL as the project names it), after the settings
// of the station itself:
//   # a comment
//   pki=/var/lib/velmora/pki      (the certificate folder; relative to the folder of servers.conf)
//   [opc.tcp://plant:4840/plant]
//   policy=Basic256Sha256
//   mode=SignAndEncrypt           (Sign: Sign or SignAndEncrypt, the most secure the server offers)
//   user=operator
//   password_file=plant.pass      (relative to the folder of servers.conf)
//   reconnect=off
// Keys are case-insensitive; values of policy, mode and reconnect are checked.
struct SettingsFile {
  std::map<std::string, ServerSettings> servers;
  std::filesystem::path pki;  // empty: DefaultPkiPath()
  // The server's settings, or the defaults (anonymous, no security, reconnection on).
  ServerSettings For(std::string_view name) const;
};

// Parses the text; false with "FILE:LINE: reason" in `error`.
bool ParseSettings(std::string_view text, const std::filesystem::path& file, SettingsFile& out, std::string& error);

// $XDG_CONFIG_HOME/velmora/servers.conf, or ~/.config/velmora/servers.conf.
std::filesystem::path SettingsPath();

// Reads the settings file; a missing file gives the defaults. False with the reason otherwise.
bool LoadSettings(const std::filesystem::path& file, SettingsFile& out, std::string& error);

// The password of a password file: its first line. Refused when the file is not a regular file of the
// user's own, or when anyone else may read or write it; the reason names the file, never its content.
bool ReadPasswordFile(const std::filesystem::path& file, std::string& password, std::string& error);

}  // namespace velmora::opcua
