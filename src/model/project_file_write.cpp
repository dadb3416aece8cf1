// Project file writer: line forms, the section order, and the safe replacement of the file on disk.
#include <fmt/format.h>

#include <algorithm>

#include "model/catalogue.h"
#include "model/file_write.h"
#include "model/project_file_fields.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// True for empty text too; any byte at or above 0x80, or a CR or LF, sends the text through
// conversion instead of a straight copy.
bool PlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && c != '\r' && c != '\n';
  });
}

// Appends a UTF-8 text in Windows-1251 with every line break turned into a blank.
void AppendEncoded(std::string& out, std::string_view text) {
  if (PlainAscii(text)) {
    out.append(text);
    return;
  }
  // A break inside a value would end the key=value line early and leave the rest to be read as a
  // line of its own; CRLF becomes two blanks, so "a\r\nb" is written as "a  b".
  std::string one_line(text);
  std::replace(one_line.begin(), one_line.end(), '\r', ' ');
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  out += Utf8ToCp1251(one_line);
}

}  // namespace

void LineWriter::Line(std::string_view key, std::string_view value) {
  // A key of "*" is preceded by an empty line.
  if (key == "*") out_ += "\r\n";
  AppendEncoded(out_, key);
  out_ += '=';
  AppendEncoded(out_, value);
  out_ += "\r\n";
}

// Only the key is converted; the value is appended unchecked, so it must already be ASCII with no
// line breaks.
void LineWriter::Raw(std::string_view key, std::string_view ascii_value) {
  AppendEncoded(out_, key);
  out_ += '=';
  out_ += ascii_value;
  out_ += "\r\n";
}

// The cut counts UTF-8 characters before conversion: "Привет" is 12 bytes but 6 characters, and
// with limit 4 "Прив" is kept and written as 4 bytes of 1251.
void LineWriter::Text(std::string_view key, std::string_view text, std::size_t limit) {
  Line(key, CutUtf8(text, limit));
}
// The number forms go through Raw, skipping conversion of the value; Real and RealList format with
// the writer's FormatSettings.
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

// Sections come in a fixed order: proc fields, each list with one header per element, variables,
// then trends; an empty list writes no header.
void WriteProcessor(LineWriter& w, const TProcessor& proc, const ProjectFileHooks& hooks) {
  using namespace project_file;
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
    // Each variable writes one line per catalogue row, in catalogue order.
    for (const CatalogueRow& row : Catalogue()) w.Line(row.Key, GetAttrText(var, row.Key));
  }
  // The trends header is written even when no hook is set, leaving the section empty.
  w.Section("trends");
  if (hooks.writeTrends) hooks.writeTrends(proc, w);
}

[[noreturn]] void SaveFailed(const std::filesystem::path& path, const std::string& why) {
  throw ProjectFileError(path.string(), 0, "cannot save: " + why);
}

}  // namespace

// The whole text is built in memory, and WriteProjectFile finishes it before ReplaceFileContents
// runs, so a throw while building leaves the file on disk untouched.
std::string WriteProjectText(const TApp& app, const ProjectFileHooks& hooks, const FormatSettings& fs) {
  std::string out;
  LineWriter w(out, fs);
  w.Section("app");
  project_file::WriteFields(project_file::AppFields(), w, app);
  for (const TProcessor& proc : app.processors) WriteProcessor(w, proc, hooks);
  w.Section("end");
  return out;
}

void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
  try {
    ReplaceFile(path, bytes);
  } catch (const FileWriteError& e) {
    // The project file's own wording of each step.
    std::string what;
    // Each step ReplaceFile reports gets a fixed message; any other action is named with the path
    // it failed on.
    if (e.action() == "create")
      what = fmt::format("cannot create a temporary file in {}", e.path().parent_path().string());
    else if (e.action() == "write")
      what = "cannot write the temporary file";
    else if (e.action() == "flush")
      what = "cannot flush the temporary file";
    else if (e.action() == "replace")
      what = "cannot replace the file";
    else
      what = fmt::format("cannot {} {}", e.action(), e.path().string());
    SaveFailed(path, fmt::format("{}: {}", what, e.reason()));
  }
}

void WriteProjectFile(const TApp& app, const std::filesystem::path& path, const ProjectFileHooks& hooks,
                      const FormatSettings& fs) {
  ReplaceFileContents(path, WriteProjectText(app, hooks, fs));
}

}  // namespace velmora
