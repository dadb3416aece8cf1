// Reading servers.conf and owner-only password files.
#include "io/opcua_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora::opcua {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The value as one of `allowed`, in its written form; false when it is none of them.
template <std::size_t N>
bool OneOf(std::string_view value, const std::array<std::string_view, N>& allowed, std::string& out) {
  for (std::string_view a : allowed) {
    if (Lower(a) == Lower(value)) {
      out = std::string(a);
      return true;
    }
  }
  return false;
}

template <std::size_t N>
std::string Listed(const std::array<std::string_view, N>& allowed) {
  std::string out;
  for (std::string_view a : allowed) out += (out.empty() ? "" : ", ") + std::string(a);
  return out;
}

constexpr std::array<std::string_view, 3> kPolicies{"None", "Basic256Sha256", "Aes128_Sha256_RsaOaep"};
constexpr std::array<std::string_view, 3> kModes{"None", "Sign", "SignAndEncrypt"};

}  // namespace

ServerSettings SettingsFile::For(std::string_view name) const {
  if (auto it = servers.find(std::string(name)); it != servers.end()) return it->second;
  // The URL without its query ("?ns=N") names the same server.
  const auto query = name.find('?');
  if (query != std::string_view::npos)
    if (auto it = servers.find(std::string(name.substr(0, query))); it != servers.end()) return it->second;
  return {};
}

bool ParseSettings(std::string_view text, const std::filesystem::path& file, SettingsFile& out, std::string& error) {
  out = SettingsFile{};
  ServerSettings* current = nullptr;
  int line_no = 0;
  std::istringstream in{std::string(text)};
  std::string raw;
  const auto fail = [&](const std::string& why) {
    error = file.string() + ":" + std::to_string(line_no) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return fail("a section is written [opc.tcp://host:port/path]");
      const std::string name(Trim(line.substr(1, line.size() - 2)));
      if (out.servers.count(name) != 0) return fail("server " + name + " is given twice");
      current = &out.servers[name];
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected key=value");
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (current == nullptr && key == "pki") {
      std::filesystem::path p{std::string(value)};
      if (value.empty()) return fail("pki names the certificate folder");
      out.pki = p.is_absolute() ? p : file.parent_path() / p;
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
    } else if (key == "pki") {
      return fail("pki is the station's own: write it before the first [server] section");
    } else if (key == "reconnect") {
      const std::string v = Lower(value);
      if (v != "on" && v != "off") return fail("reconnect is on or off");
      current->reconnect = v == "on";
    } else {
      return fail("unknown key \"" + key + "\"");
    }
  }
  for (const auto& [name, s] : out.servers) {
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

std::filesystem::path SettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : ".") / ".config";
  }
  return base / "velmora" / "servers.conf";
}

bool LoadSettings(const std::filesystem::path& file, SettingsFile& out, std::string& error) {
  out = SettingsFile{};
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseSettings(text.str(), file, out, error);
}

bool ReadPasswordFile(const std::filesystem::path& file, std::string& password, std::string& error) {
  password.clear();
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "password file " + file.string() + " is missing or not a file";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    error = "password file " + file.string() + " belongs to another user";
    return false;
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = "password file " + file.string() + " may be read or changed by others; allow its owner only (chmod 600 " +
            file.string() + ")";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in || !std::getline(in, password)) {
    error = "password file " + file.string() + " cannot be read or is empty";
    return false;
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

}  // namespace velmora::opcua
