// The debug log: moving the previous run's file aside, appending lines, starting over at the cap.
#include "history/debug_log.h"

#include <fstream>
#include <string>
#include <system_error>

#include "model/date_text.h"
#include "model/text_codec.h"

namespace velmora {

DebugLog::DebugLog(const Clock& clock, std::filesystem::path path, std::uintmax_t cap)
    : clock_(clock), path_(std::move(path)), cap_(cap) {}

std::filesystem::path DebugLog::PreviousPath() const {
  std::filesystem::path p = path_;
  p += ".1";
  return p;
}

void DebugLog::MoveToPrevious() {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path_, ec)))
    std::filesystem::rename(path_, PreviousPath(), ec);
  size_ = 0;
}

void DebugLog::Write(std::string_view text) noexcept {
  try {
    std::string bytes = Utf8ToCp1251(FormatDateTime(clock_.now()) + " " + std::string(text));
    for (char& c : bytes)
      if (c == '\r' || c == '\n') c = ' ';  // one line per trace
    bytes += "\r\n";
    if (!started_ || (size_ > 0 && size_ + bytes.size() > cap_)) MoveToPrevious();
    std::ofstream out(path_, started_ ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
    if (!out) return;
    started_ = true;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (out) size_ += bytes.size();
  } catch (...) {
    // The trace is for the engineer; losing a line must never stop the caller.
  }
}

}  // namespace velmora
