// libzip over an in-memory archive, with the unpacked-size budget.
#include "import/zip_package.h"

#include <fmt/format.h>
#include <zip.h>

#include <memory>

namespace velmora {

// The buffer source is created without taking ownership of `bytes` (the free flag is 0), so those
// bytes must stay alive and unchanged for as long as the package reads from them.
ZipPackage::ZipPackage(std::string_view bytes, std::string name, const ReadControl& control)
    : name_(std::move(name)), control_(control) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // The archive is opened only when the source exists; otherwise `zip_` stays null and the check
  // below reports the source error.
  if (source) zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!zip_) {
    // A source that failed to open is still ours to free; once opened, the archive owns it and
    // `zip_discard` releases both.
    if (source) zip_source_free(source);
    // The message is copied into a string before `zip_error_fini` releases the error's storage.
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw TableReadError(
        fmt::format("{}: not an .xlsx workbook (not a readable zip archive: {})", name_, why));
  }
  zip_error_fini(&error);
}

ZipPackage::~ZipPackage() {
  if (zip_) zip_discard(zip_);
}

std::optional<std::string> ZipPackage::Read(std::string_view path) {
  // Part names from relationships may be absolute while zip entry names are not, so
  // "/xl/styles.xml" is looked up as "xl/styles.xml".
  const std::string wanted(path.substr(0, 1) == "/" ? path.substr(1) : path);
  const zip_int64_t index = zip_name_locate(zip_, wanted.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
      (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw TableReadError(
        fmt::format("{}: the part {} is encrypted (a password-protected workbook)", name_, wanted));
  const std::uint64_t budget = control_.limits.maxUncompressedBytes;
  // The remaining budget cannot wrap below zero: with a budget of 100 and 120 bytes already
  // unpacked it is 100 - min(100, 120) = 0. A part whose declared size exceeds what remains is
  // refused before any of it is unpacked.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > budget - std::min(budget, unpacked_))
    throw TableReadError(
        fmt::format("{}: the workbook unpacks to more than the limit of {} bytes", name_, budget));

  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
      zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0), &zip_fclose);
  if (!file)
    throw TableReadError(fmt::format("{}: cannot unpack the part {}: {}", name_, wanted, zip_strerror(zip_)));
  std::string out;
  if (st.valid & ZIP_STAT_SIZE) out.reserve(static_cast<std::size_t>(st.size));
  char chunk[1 << 16];
  for (;;) {
    // The stop request is checked before every 64 KiB chunk, so a large part can be cancelled
    // partway through.
    control_.CheckStop();
    const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
    if (n < 0)
      throw TableReadError(
          fmt::format("{}: the part {} is damaged: {}", name_, wanted, zip_file_strerror(file.get())));
    if (n == 0) break;
    // The real byte count is added here, so a part whose header understates its size is still
    // caught. The total carries over every part read from this package.
    unpacked_ += static_cast<std::uint64_t>(n);
    if (unpacked_ > budget)
      throw TableReadError(
          fmt::format("{}: the workbook unpacks to more than the limit of {} bytes", name_, budget));
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace velmora
