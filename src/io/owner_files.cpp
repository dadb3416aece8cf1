// Owner and permission checks on the open descriptor, so a file swapped after the check is never read.
#include "io/owner_files.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {
namespace {

// Closes the descriptor when it goes out of scope.
struct Fd {
  // Negative when open failed, and the destructor then closes nothing.
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Why the status of an open file or folder is refused; empty when it is acceptable.
std::string Refusal(const struct stat& st, const std::string& name, const std::string& path, bool folder,
                    bool secret) {
  // Folders must be directories. Files must be regular, which also refuses a FIFO that the
  // non-blocking open let through.
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return name + " " + path + " is not a " + (folder ? "folder" : "regular file");
  if (st.st_uid != ::geteuid())
    return name + " " + path + " belongs to another user; it must be the operator's own (chown $USER " +
           path + ")";
  // Secret files may carry no group or other bits at all. This is checked before the write test,
  // so a secret file gets the chmod 600 advice.
  if (secret && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return name + " " + path + " may be read or changed by others; allow its owner only (chmod 600 " + path +
           ")";
  // Others may still read a file that is not secret, but not write to it.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return name + " " + path + " may be changed by others; allow only its owner to write it (chmod go-w " +
           path + ")";
  return {};
}

std::string OpenRefusal(int err, const std::string& name, const std::string& path) {
  // With O_NOFOLLOW, ELOOP means the last component is a symbolic link. The word "folder" is
  // chosen when `name` contains it.
  if (err == ELOOP)
    return name + " " + path + " is a symbolic link, which is not followed; put the " +
           (name.find("folder") != std::string::npos ? "folder" : "file") + " itself there";
  if (err == ENOENT) return name + " " + path + " is missing";
  return name + " " + path + " cannot be opened";
}

}  // namespace

bool ReadOwnerFile(const std::filesystem::path& file, const OwnerFile& kind, std::string& text,
                   std::string& error, bool* missing) {
  text.clear();
  if (missing != nullptr) *missing = false;
  // O_NONBLOCK keeps opening a FIFO from blocking. The checks then run on this descriptor, never
  // on the path again.
  const Fd f{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
  if (f.fd < 0) {
    const int err = errno;
    // Only ENOENT counts as missing; all other open errors are plain refusals.
    if (missing != nullptr) *missing = err == ENOENT;
    error = OpenRefusal(err, kind.what, file.string());
    return false;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    error = std::string(kind.what) + " " + file.string() + " cannot be read";
    return false;
  }
  if (error = Refusal(st, kind.what, file.string(), false, kind.secret); !error.empty()) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // An interrupted read is retried, not treated as a failure.
      if (errno == EINTR) continue;
      // The stack buffer is cleansed on both exits so file content does not stay there.
      OPENSSL_cleanse(buffer, sizeof buffer);
      error = std::string(kind.what) + " " + file.string() + " cannot be read";
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  OPENSSL_cleanse(buffer, sizeof buffer);
  return true;
}

bool CheckOwnerFolder(const std::filesystem::path& dir, const char* what, std::string& error) {
  // With O_DIRECTORY, a path that is not a folder fails to open and reads as "cannot be opened".
  const Fd f{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (f.fd < 0) {
    error = OpenRefusal(errno, what, dir.string());
    return false;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    error = std::string(what) + " " + dir.string() + " cannot be read";
    return false;
  }
  error = Refusal(st, what, dir.string(), true, false);
  return error.empty();
}

}  // namespace velmora
