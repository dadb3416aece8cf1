// Reading servers.conf and owner-only password files.
#include "io/opcua_settings.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "io/owner_files.h"
#include "io/settings_lines.h"
#include "io/user_folders.h"

namespace velmora::opcua {
namespace {

// The value as one of `allowed`, in its written form; false when it is none of them.
template <std::size_t N>
bool OneOf(std::string_view value, const std::array<std::string_view, N>& allowed, std::string& out) {
  // Case is ignored on both sides, but `out` receives the spelling from `allowed`, so
  // "signandencrypt" is stored as "SignAndEncrypt". The policy/mode check at the end of
  // ParseSettings compares against "None" exactly and relies on this. On false `out` is left as it
  // was.
  for (std::string_view a : allowed) {
    if (LowerSettingText(a) == LowerSettingText(value)) {
      out = std::string(a);
      return true;
    }
  }
  return false;
}

template <std::size_t N>
std::string Listed(const std::array<std::string_view, N>& allowed) {
  std::string out;
  // Joins the allowed values for error texts: kModes gives "None, Sign, SignAndEncrypt".
  for (std::string_view a : allowed) out += (out.empty() ? "" : ", ") + std::string(a);
  return out;
}

// These are the written forms OneOf stores; "None" in each matches the ServerSettings defaults.
constexpr std::array<std::string_view, 3> kPolicies{"None", "Basic256Sha256", "Aes128_Sha256_RsaOaep"};
constexpr std::array<std::string_view, 3> kModes{"None", "Sign", "SignAndEncrypt"};

// A SHA-1 thumbprint as 40 upper-case hex digits, from hex with or without ":" between the bytes.
bool ParseThumbprint(std::string_view value, std::string& out) {
  out.clear();
  // Colons are skipped wherever they appear, not only between byte pairs, and any other non-hex
  // character fails. Twenty bytes written as "ab:cd:..." give 40 digits, the only accepted length;
  // on failure `out` holds the digits read so far.
  for (char c : value) {
    if (c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out.size() == 40;
}

}  // namespace

std::string ServerKey(std::string_view name) {
  std::string_view rest = name;
  std::string out;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    out = LowerSettingText(rest.substr(0, scheme + 3));
    rest.remove_prefix(scheme + 3);
  }
  rest = rest.substr(0, rest.find('?'));  // the query ("?ns=N") names the same server
  const auto slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // A colon counts as the port separator only after the last "]", so the IPv6 literal "[::1]" gets
  // ":4840" while "[::1]:4841" keeps its port.
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  const bool has_port =
      colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  out += LowerSettingText(authority);
  if (!has_port) out += ":4840";
  out += path;
  return out;
}

ServerSettings SettingsFile::For(std::string_view name) const {
  // The lookup goes through ServerKey, so any spelling that normalises alike finds the section;
  // anything else gets the ServerSettings defaults.
  if (auto it = servers.find(ServerKey(name)); it != servers.end()) return it->second;
  return {};
}

bool SettingsFile::Has(std::string_view name) const { return servers.count(ServerKey(name)) != 0; }

bool ParseSettings(std::string_view text, const std::filesystem::path& file, SettingsFile& out, std::string& error) {
  // `out` is reset first; when a line fails, the sections read before it stay in `out`.
  out = SettingsFile{};
  ServerSettings* current = nullptr;
  std::map<std::string, std::string> written;  // section names as the file writes them, by key
  int line_no = 0;
  std::istringstream in{std::string(text)};
  std::string raw;
  const auto fail = [&](const std::string& why) {
    error = file.string() + ":" + std::to_string(line_no) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    // A trailing comment is cut off, with whitespace trimmed on both sides of the cut, so
    // "policy=None  # plant" reads as "None"; lines starting with "#" or ";" are skipped whole.
    const std::string_view line = TrimSettingText(WithoutSettingComment(TrimSettingText(raw)));
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // "[]" fails on size, and a line missing its "]" fails on the back check.
      if (line.back() != ']' || line.size() < 3) return fail("a section is written [opc.tcp://host:port/path]");
      const std::string name(TrimSettingText(line.substr(1, line.size() - 2)));
      if (out.servers.count(ServerKey(name)) != 0) return fail("server " + name + " is given twice");
      current = &out.servers[ServerKey(name)];
      written[ServerKey(name)] = name;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected key=value");
    const std::string key = LowerSettingText(TrimSettingText(line.substr(0, eq)));
    const std::string_view value = TrimSettingText(line.substr(eq + 1));
    // pki and require-security are taken only while `current` is null, that is, before any
    // section; inside a section they reach the error further down. A relative pki is resolved
    // against the folder of the file.
    if (current == nullptr && key == "pki") {
      std::filesystem::path p{std::string(value)};
      if (value.empty()) return fail("pki names the certificate folder");
      out.pki = p.is_absolute() ? p : file.parent_path() / p;
      continue;
    }
    if (current == nullptr && key == "require-security") {
      const std::string v = LowerSettingText(value);
      if (v != "on" && v != "off") return fail("require-security is on or off");
      out.require_security = v == "on";
      continue;
    }
    if (current == nullptr) return fail("\"" + key + "\" before the first [server] section");
    if (key == "policy") {
      if (!OneOf(value, kPolicies, current->policy)) return fail("policy is one of " + Listed(kPolicies));
    } else if (key == "mode") {
      if (!OneOf(value, kModes, current->mode)) return fail("mode is one of " + Listed(kModes));
    } else if (key == "user") {
      current->user = std::string(value);
    } else if (key == "password_file") {
      std::filesystem::path p{std::string(value)};
      current->password_file = p.is_absolute() ? p : file.parent_path() / p;
    } else if (key == "password") {
      return fail("a password is not written here: put it in a file of its own and name it with password_file");
    } else if (key == "thumbprint") {
      if (!ParseThumbprint(value, current->thumbprint))
        return fail(
            "thumbprint is the certificate's SHA-1 thumbprint: 40 hex digits, \":\" between bytes allowed");
    } else if (key == "pki" || key == "require-security") {
      return fail(key + " is the station's own: write it before the first [server] section");
    } else if (key == "reconnect") {
      const std::string v = LowerSettingText(value);
      if (v != "on" && v != "off") return fail("reconnect is on or off");
      current->reconnect = v == "on";
    } else {
      return fail("unknown key \"" + key + "\"");
    }
  }
  // This runs after all lines because policy and mode may come in either order within a section:
  // Basic256Sha256 with mode None fails here, and so does None with Sign.
  for (const auto& [key, s] : out.servers) {
    const std::string& name = written[key];
    if ((s.policy == "None") != (s.mode == "None")) {
      error = file.string() + ": server " + name + ": policy None goes with mode None, and only with it";
      return false;
    }
    if (!s.user.empty() && s.password_file.empty()) {
      error = file.string() + ": server " + name + ": user " + s.user + " needs a password_file";
      return false;
    }
  }
  return true;
}

std::filesystem::path SettingsPath() { return UserConfigFolder() / "servers.conf"; }

bool LoadSettings(const std::filesystem::path& file, SettingsFile& out, std::string& error) {
  out = SettingsFile{};
  std::string text;
  bool missing = false;
  // A failed read returns `missing`: a missing file gives true with the reset, default `out`, and
  // any other failure gives false.
  if (!ReadOwnerFile(file, {"servers.conf"}, text, error, &missing)) return missing;
  return ParseSettings(text, file, out, error);
}

bool ReadPasswordFile(const std::filesystem::path& file, std::string& password, std::string& error) {
  password.clear();
  std::string text;
  if (!ReadOwnerFile(file, {"password file", true}, text, error)) return false;
  if (text.empty()) {
    error = "password file " + file.string() + " is empty";
    return false;
  }
  // Only the first line is the password; a CRLF file leaves "\r" at its end, which is removed
  // below.
  password = text.substr(0, text.find('\n'));
  // The whole read buffer, later lines included, is zeroed before `text` is destroyed; the copy in
  // `password` stays with the caller.
  OPENSSL_cleanse(text.data(), text.size());
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

}  // namespace velmora::opcua
