// Project file writer: line forms, the section order, and the safe replacement of the file on disk.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/catalogue.h"
#include "model/text_codec.h"
#include "model/u1file_fields.h"

namespace velmora {
namespace {

bool PlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && c != '\r' && c != '\n';
  });
}

// Appends a UTF-8 text in Windows-1251 with every line break turned into a blank.
void AppendEncoded(std::string& out, std::string_view text) {
  // Empty or plain-ASCII text is copied as is.
  if (PlainAscii(text)) {
    out.append(text);
    return;
  }
  std::string one_line(text);
  std::replace(one_line.begin(), one_line.end(), '\r', ' ');
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  out += Utf8ToCp1251(one_line);
}

}  // namespace

void LineWriter::Line(std::string_view key, std::string_view value) {
  // A "*" key starts after an empty line.
  if (key == "*") out_ += "\r\n";
  AppendEncoded(out_, key);
  out_ += '=';
  AppendEncoded(out_, value);
  out_ += "\r\n";
}

// Only the key is encoded; the value must already be ASCII without line breaks.
void LineWriter::Raw(std::string_view key, std::string_view ascii_value) {
  AppendEncoded(out_, key);
  out_ += '=';
  out_ += ascii_value;
  out_ += "\r\n";
}

// Cut by characters before conversion, so the limit bounds the written 1251 characters.
void LineWriter::Text(std::string_view key, std::string_view text, std::size_t limit) {
  Line(key, CutUtf8(text, limit));
}
void LineWriter::Int(std::string_view key, long long value) { Raw(key, IntToText(value)); }
void LineWriter::Real(std::string_view key, double value) { Raw(key, RealToExactText(value, fs_)); }
void LineWriter::Bool(std::string_view key, bool value) { Raw(key, BoolText(value)); }
void LineWriter::IntList(std::string_view key, const std::vector<int32_t>& values) {
  Raw(key, IntListToText(values));
}
void LineWriter::RealList(std::string_view key, const std::vector<double>& values) {
  Raw(key, RealListToExactText(values, fs_));
}

namespace {

// Each list element gets its own section header; an empty list writes none, while trends is always
// written.
void WriteProcessor(LineWriter& w, const TProcessor& proc, const ProjectFileHooks& hooks) {
  using namespace u1file;
  w.Section("proc");
  WriteFields(ProcFields(), w, proc);
  for (const TVarSet& set : proc.varsets) {
    w.Section("varset");
    WriteFields(VarSetFields(), w, set);
  }
  for (const TServerEntry& server : proc.servers) {
    w.Section("server");
    WriteFields(ServerFields(), w, server);
  }
  for (const TVarLink& link : proc.links) {
    w.Section("link");
    WriteFields(LinkFields(), w, link);
  }
  for (const TWDLink& link : proc.wdlinks) {
    w.Section("wdlink");
    WriteFields(WDLinkFields(), w, link);
  }
  for (const TEF& ef : proc.efs) {
    w.Section("ef");
    WriteFields(EFFields(), w, ef);
  }
  for (const TTuning& model : proc.models) {
    w.Section("tun");
    WriteFields(TunFields(), w, model);
  }
  for (const TVar& var : proc.vars) {
    w.Section("pv");
    for (const CatalogueRow& row : Catalogue()) w.Line(row.Key, GetAttrText(var, row.Key));
  }
  w.Section("trends");
  if (hooks.writeTrends) hooks.writeTrends(proc, w);
}

[[noreturn]] void SaveFailed(const std::filesystem::path& path, const std::string& why) {
  throw ProjectFileError(path.string(), 0, "cannot save: " + why);
}

}  // namespace

std::string WriteProjectText(const TApp& app, const ProjectFileHooks& hooks, const FormatSettings& fs) {
  std::string out;
  LineWriter w(out, fs);
  w.Section("app");
  u1file::WriteFields(u1file::AppFields(), w, app);
  for (const TProcessor& proc : app.processors) WriteProcessor(w, proc, hooks);
  w.Section("end");
  return out;
}

void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  fs::path target = path;
  std::error_code ec;
  // Saving through a symbolic link replaces the file it points to, not the link.
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  // A path ending in a separator has an empty filename and is refused before any file is created.
  if (target.filename().empty()) SaveFailed(path, "the path names no file");
  // A bare file name is written in the current folder.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

  fs::path tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    // The temporary file sits in the target's folder so the final rename stays within one file
    // system; the name carries the process id and attempt number, as in ".proj.tmp1234-0".
    tmp = dir / fmt::format(".{}.tmp{}-{}", target.filename().string(), ::getpid(), attempt);
    // O_EXCL refuses an existing name and EEXIST moves on to the next attempt, so up to 101 names
    // (attempts 0 to 100) are tried before giving up.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100))
      SaveFailed(path,
                 fmt::format("cannot create a temporary file in {}: {}", dir.string(), std::strerror(errno)));
  }
  auto fail = [&](const std::string& what) {
    // errno is saved first because close and unlink may overwrite it.
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    SaveFailed(path, fmt::format("{}: {}", what, std::strerror(err)));
  };

  struct stat old_stat {};
  // When the target exists, its permission bits are copied so the replacement keeps them;
  // otherwise 0666 as reduced by the umask applies.
  if (::stat(target.c_str(), &old_stat) == 0) ::fchmod(fd, old_stat.st_mode & 07777);
  for (std::size_t done = 0; done < bytes.size();) {
    // write may store fewer bytes than asked, so the loop resumes from done; EINTR retries the
    // same call.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write the temporary file");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the new name pointing at an
  // empty or partial file.
  if (::fsync(fd) != 0) fail("cannot flush the temporary file");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    SaveFailed(path, fmt::format("cannot close the temporary file: {}", std::strerror(err)));
  }
  // rename replaces the target in one step, so readers see either the old file or the whole new
  // one.
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    SaveFailed(path, fmt::format("cannot replace the file: {}", std::strerror(err)));
  }
  // The new name is durable once its folder is flushed too.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure to open or flush the folder is ignored; the file has already been replaced.
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

void WriteProjectFile(const TApp& app, const std::filesystem::path& path, const ProjectFileHooks& hooks,
                      const FormatSettings& fs) {
  // The text is fully built before the file is touched.
  ReplaceFileContents(path, WriteProjectText(app, hooks, fs));
}

}  // namespace velmora
