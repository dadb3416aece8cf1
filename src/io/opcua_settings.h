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
  std::string thumbprint;  // empty, or the SHA-1 thumbprint (40 upper-case hex digits) the server's
                           // certificate must have
};

// The file's sections by server name (the opc.tcp URL as the project names it), after the settings
// of the station itself:
//   # a comment
//   pki=/var/lib/velmora/pki      (the certificate folder; relative to the folder of servers.conf)
//   require-security=on           (every server needs a section with a policy other than None)
//   [opc.tcp://plant:4840/plant]
//   policy=Basic256Sha256
//   mode=SignAndEncrypt           (Sign: Sign or SignAndEncrypt, the most secure the server offers)
//   user=operator
//   password_file=plant.pass      (relative to the folder of servers.conf)
//   reconnect=off
//   thumbprint=SHA1HEX            (only the certificate of this thumbprint; ":" between bytes allowed)
// Keys are case-insensitive; values of policy, mode, reconnect and thumbprint are checked. A "#" after
// whitespace starts a comment on any line. Section names and the server names they are looked up by
// are compared as ServerKey gives them.
struct SettingsFile {
  std::map<std::string, ServerSettings> servers;  // by ServerKey
  std::filesystem::path pki;                      // empty: DefaultPkiPath()
  bool require_security = false;
  // The server's settings, or the defaults (anonymous, no security, reconnection on).
  ServerSettings For(std::string_view name) const;
  // Whether the server has a section of its own.
  bool Has(std::string_view name) const;
};

// A server name as sections are compared: scheme and host in lower case, the port written (4840 when
// none is), no trailing "/" and no query; the path keeps its case.
std::string ServerKey(std::string_view name);

// Parses the text; false with "FILE:LINE: reason" in `error`.
bool ParseSettings(std::string_view text, const std::filesystem::path& file, SettingsFile& out, std::string& error);

// $XDG_CONFIG_HOME/velmora/servers.conf, or ~/.config/velmora/servers.conf.
std::filesystem::path SettingsPath();

// Reads the settings file; a missing file gives the defaults. False with the reason otherwise: among
// them a file that is a symbolic link, belongs to another user or may be changed by others.
bool LoadSettings(const std::filesystem::path& file, SettingsFile& out, std::string& error);

// The password of a password file: its first line. Refused when the file is a symbolic link, is not a
// regular file of the user's own, or when anyone else may read or write it (checked on the descriptor
// it is read from); the reason names the file and the fix, never its content.
bool ReadPasswordFile(const std::filesystem::path& file, std::string& password, std::string& error);

}  // namespace velmora::opcua
