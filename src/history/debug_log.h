// The debug log: the trace of one run in debug.log beside the audit log, size-capped, and the notifier that feeds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "model/ports.h"

namespace velmora {

// 10 MB: a file about to pass this is moved to debug.log.1 and a new one started.
inline constexpr std::uintmax_t kDebugLogCap = 10u * 1024 * 1024;

// The debug trace of one program run, one "time text" line each (Windows-1251, CR LF). The first line
// of the run moves an existing file to PATH.1 (replacing an older one); a line that would take the
// file past the cap moves it there too. A file that cannot be written loses the line and nothing
// else: Write never throws, and the next line tries again.
class DebugLog {
 public:
  DebugLog(const Clock& clock, std::filesystem::path path, std::uintmax_t cap = kDebugLogCap);

  void Write(std::string_view text) noexcept;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path PreviousPath() const;

 private:
  void MoveToPrevious();

  const Clock& clock_;
  std::filesystem::path path_;
  std::uintmax_t cap_;
  bool started_ = false;    // this run's file has been begun
  std::uintmax_t size_ = 0;  // bytes in this run's file
};

// Passes everything to the inner notifier and also writes each trace line to the debug log.
class DebugLogNotifier final : public Notifier {
 public:
  DebugLogNotifier(Notifier& inner, DebugLog& log) : inner_(inner), log_(log) {}
  void Message(std::string_view text) override { inner_.Message(text); }
  void MessageList(std::string_view line) override { inner_.MessageList(line); }
  void Trace(std::string_view line) override {
    log_.Write(line);
    inner_.Trace(line);
  }

 private:
  Notifier& inner_;
  DebugLog& log_;
};

}  // namespace velmora
