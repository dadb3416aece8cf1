// Whole-file reading for the table readers, with clear messages.
#include "import/file_bytes.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace velmora {

std::string ReadFileBytes(const std::filesystem::path& file, const TableLimits& limits) {
  const std::string name = file.string();
  std::error_code ec;
  // The error_code overload does not throw, so a failed status query is reported as a missing
  // file.
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) throw TableReadError(name + ": the file does not exist");
  if (!std::filesystem::is_regular_file(status)) throw TableReadError(name + ": not a regular file");
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) throw TableReadError(fmt::format("{}: cannot read the file: {}", name, ec.message()));
  // The size is checked before the buffer is allocated, so a file over the limit is never read.
  if (size > limits.maxFileBytes)
    throw TableReadError(fmt::format("{}: the file is {} bytes, more than the limit of {} bytes", name, size,
                                     limits.maxFileBytes));
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TableReadError(fmt::format("{}: cannot open the file: {}", name, std::strerror(errno)));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // If the file shrank after file_size, the read is shorter and the buffer is cut to the bytes
  // actually read. Only bad() counts as a failure, not reaching the end of the file.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw TableReadError(name + ": cannot read the file");
  return bytes;
}

}  // namespace velmora
