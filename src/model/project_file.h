// Project file (.flt): reading an application from its key=value sections and writing it back.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/application_record.h"
#include "model/format_settings.h"

namespace velmora {

// A project file that cannot be read or written. line is 0 when the fault is not tied to one line
// (a missing file, a failed save). what() is "FILE:LINE: message", or "FILE: message" without a line.
class ProjectFileError : public std::runtime_error {
 public:
  ProjectFileError(std::string file, int line, std::string message);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  int line_;
  std::string message_;
};

// Something odd in a file the reader still opens (a list longer than its count, a section it does not
// expect, more rows than a model has): read as the tolerant reader reads it, and reported.
struct ProjectFileWarning {
  std::string file;
  int line = 0;
  std::string message;
  // "FILE:LINE: warning: message".
  std::string Text() const;
};

// One key=value line of a section, as the trends section reader receives it (UTF-8).
struct FileLine {
  std::string key;
  std::string value;
  int number = 0;  // line number in the file, from 1
};

// Writes key=value lines: UTF-8 in, Windows-1251 and CR LF out, one empty line before every "*" line.
// A line break inside a value is written as a blank so that a value never spans lines.
class LineWriter {
 public:
  LineWriter(std::string& out, const FormatSettings& fs) : out_(out), fs_(fs) {}

  void Line(std::string_view key, std::string_view value);
  void Text(std::string_view key, std::string_view text, std::size_t limit);
  void Int(std::string_view key, long long value);
  void Real(std::string_view key, double value);
  void Bool(std::string_view key, bool value);
  void IntList(std::string_view key, const std::vector<int32_t>& values);
  void RealList(std::string_view key, const std::vector<double>& values);
  // Opens a section: an empty line, then "*=name".
  void Section(std::string_view name) { Line("*", name); }

  const FormatSettings& format() const { return fs_; }

 private:
  void Raw(std::string_view key, std::string_view ascii_value);

  std::string& out_;
  const FormatSettings& fs_;
};

// Where the trends section of each processor is read and written; owned by the trend pages.
// Unset, a trends section is skipped on reading and written empty (its "*=trends" line only).
struct ProjectFileHooks {
  // Receives the lines after a processor's "*=trends" line up to the next section. To report a
  // fault it throws ProjectFileError with an empty file name and the line's number.
  std::function<void(TProcessor&, const std::vector<FileLine>&)> readTrends;
  // Writes the lines that follow the processor's "*=trends" line.
  std::function<void(const TProcessor&, LineWriter&)> writeTrends;
};

// Reads an application from the bytes of a project file (Windows-1251, CR LF or LF). file names the
// source in errors. The application is not in any context yet: its counts are the records created,
// its modes are as the file gives them. Throws ProjectFileError; nothing of a refused file is kept.
// The oddities of a file that is read are appended to warnings when it is given.
std::unique_ptr<TApp> ReadProjectText(std::string_view bytes, const std::string& file,
                                      const ProjectFileHooks& hooks = {},
                                      std::vector<ProjectFileWarning>* warnings = nullptr);

// Reads the file at path (see ReadProjectText); a file that cannot be opened is a ProjectFileError.
std::unique_ptr<TApp> ReadProjectFile(const std::filesystem::path& path, const ProjectFileHooks& hooks = {},
                                      std::vector<ProjectFileWarning>* warnings = nullptr);

// The project file of an application: sections and keys in their written order, Windows-1251, CR LF.
std::string WriteProjectText(const TApp& app, const ProjectFileHooks& hooks = {},
                             const FormatSettings& fs = DefaultFormat());

// Replaces the file at path with bytes: a temporary file beside it is written, flushed to disk and
// renamed over the old one, so a failure leaves the old file as it was. Throws ProjectFileError
// (line 0) saying why.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// WriteProjectText, then ReplaceFileContents.
void WriteProjectFile(const TApp& app, const std::filesystem::path& path, const ProjectFileHooks& hooks = {},
                      const FormatSettings& fs = DefaultFormat());

}  // namespace velmora
