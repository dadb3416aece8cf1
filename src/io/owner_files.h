// Files the station takes its settings, passwords and trust from: the user's own, safe from others.
// others.
#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// What the file is to the operator ("servers.conf", "password file", ...), named in every refusal.
struct OwnerFile {
  const char* what;
  bool secret = false;  // nobody else may read it either (a password)
};

// Reads a whole file opened without following a symbolic link, and checks on the open descriptor that
// it is a regular file of the user's own that nobody else may change (nor read, when secret). False
// with a reason that names the file and the fix; `missing` (when given) tells a file that is not there.
bool ReadOwnerFile(const std::filesystem::path& file, const OwnerFile& kind, std::string& text,
                   std::string& error, bool* missing = nullptr);

// The same checks for a folder: not a link, the user's own, nobody else may change what it holds.
bool CheckOwnerFolder(const std::filesystem::path& dir, const char* what, std::string& error);

}  // namespace velmora
