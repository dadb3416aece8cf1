// Project file reader: lines, sections in their order, counts that gate sections, and the errors it raises.
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model/errors.h"
#include "model/project_file_fields.h"
#include "model/text_codec.h"

namespace velmora {

ProjectFileError::ProjectFileError(std::string file, int line, std::string message)
    : std::runtime_error(line > 0 ? fmt::format("{}:{}: {}", file, line, message)
                                  : fmt::format("{}: {}", file, message)),
      file_(std::move(file)),
      line_(line),
      message_(std::move(message)) {}

std::string ProjectFileWarning::Text() const {
  return fmt::format("{}:{}: warning: {}", file, line, message);
}

namespace project_file {

// Only A-Z are folded, so Windows-1251 letters must match byte for byte. Texts of different
// lengths never match.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A last line without LF is still returned. A file ending in LF yields no extra empty line,
// because pos_ then equals the size.
bool LineCursor::Next(RawLine& line) {
  if (pos_ >= bytes_.size()) return false;
  std::size_t end = bytes_.find('\n', pos_);
  const std::size_t next = end == std::string_view::npos ? bytes_.size() : end + 1;
  if (end == std::string_view::npos) end = bytes_.size();
  ++number_;
  // The limit is checked before the CR is dropped, so a CR counts toward kMaxLineBytes.
  if (end - pos_ > kMaxLineBytes)
    throw ProjectFileError(
        file_, number_,
        fmt::format("the line is {} bytes long; a project file line holds at most {} bytes", end - pos_,
                    kMaxLineBytes));
  std::string_view text = bytes_.substr(pos_, end - pos_);
  pos_ = next;
  // Only one CR before the LF is dropped, so a CR elsewhere in the line stays in its text.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  line.text = text;
  line.number = number_;
  line.key = {};
  line.value = {};
  // Only the first "=" splits, so a value may hold "=". "*=end" gives key "*" and value "end",
  // "a=" gives key "a" with an empty value, and a lone "=" has no key.
  if (text.size() >= 2) {
    const std::size_t eq = text.find('=');
    if (eq != std::string_view::npos) {
      line.key = text.substr(0, eq);
      line.value = text.substr(eq + 1);
    }
  }
  // The copy lets Fail and Warn name the line last read without the caller passing it.
  last_ = line;
  return true;
}

void ReadContext::Fail(const std::string& message) const {
  throw ProjectFileError(file, cursor.last().number, message);
}

// The line defaults to the last line read, so a warning raised while reading a value points at
// that value's line.
void ReadContext::Warn(const std::string& message, int line) const {
  if (warnings) warnings->push_back({file, line > 0 ? line : cursor.last().number, message});
}

void ReadContext::FailTruncated() const {
  Fail(fmt::format(
      "the file ends inside the section \"{}\" after line {} (\"{}\"); its closing \"*=end\" line "
      "is missing",
      section, cursor.last().number, Shown(cursor.last().text)));
}

// The key must be exactly "*". The closing line is stored in header, because its value names the
// section that comes next.
bool ReadContext::NextInSection(RawLine& line) {
  if (!cursor.Next(line)) FailTruncated();
  if (line.key == "*") {
    header = line;
    return false;
  }
  return true;
}

// The value is always converted; a text that is not plain only adds a warning and never refuses
// the file.
double ReadReal(const ReadContext& ctx, std::string_view key, std::string_view value) {
  const double v = TextToReal(value);
  if (!IsPlainRealText(value))
    ctx.Warn(
        fmt::format("{}: \"{}\" is not a plain number; it is read as {}", key, Shown(value), RealToText(v)));
  return v;
}

// ConversionError becomes a ProjectFileError at the current line. Fail never returns, so the catch
// needs no return.
int32_t ReadInt(const ReadContext& ctx, std::string_view key, std::string_view value) {
  try {
    return TextToInt(value);
  } catch (const ConversionError&) {
    ctx.Fail(fmt::format("{}: \"{}\" is not a valid integer", key, Shown(value)));
  }
}

// The range is checked on the 32-bit value before narrowing, so 256 is refused instead of becoming
// 0.
uint8_t ReadByte(const ReadContext& ctx, std::string_view key, std::string_view value) {
  const int32_t v = ReadInt(ctx, key, value);
  if (v < 0 || v > 255) ctx.Fail(fmt::format("{}: {} is outside 0..255", key, v));
  return static_cast<uint8_t>(v);
}

// For example, with limit 20 the value 21 fails, 20 is accepted and -1 fails.
int ReadCount(const ReadContext& ctx, std::string_view key, std::string_view value, int limit) {
  const int32_t v = ReadInt(ctx, key, value);
  if (v < 0) ctx.Fail(fmt::format("{}={}: a count cannot be negative", key, v));
  if (v > limit) ctx.Fail(fmt::format("{}={}: above the limit of {}", key, v, limit));
  return v;
}

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// For example, 5 values with limit 3 give a warning that names count_key and 3, and the first 3
// values are kept.
template <class T>
void CutToLength(const ReadContext& ctx, std::string_view key, std::vector<T>& values, int limit,
                 std::string_view count_key) {
  if (static_cast<int>(values.size()) <= limit) return;
  ctx.Warn(fmt::format("{} holds {} {}, more than {}={}; the extra entries are ignored", key, values.size(),
                       values.size() == 1 ? "entry" : "entries", count_key, limit));
  values.resize(static_cast<std::size_t>(limit));
}

}  // namespace

// The limit counts bytes, which the comment inside explains equal characters here. Conversion is
// skipped for ASCII text.
std::string ReadText(std::string_view value, std::size_t limit) {
  // One byte is one character in Windows-1251, so the cut can come before the conversion.
  const std::string_view raw = value.substr(0, limit);
  return IsAscii(raw) ? std::string(raw) : Cp1251ToUtf8(raw);
}

std::vector<int32_t> ReadIntList(const ReadContext& ctx, std::string_view key, std::string_view value,
                                 int limit, std::string_view count_key) {
  auto values = TextToIntList(value);
  CutToLength(ctx, key, values, limit, count_key);
  return values;
}

std::vector<double> ReadRealList(const ReadContext& ctx, std::string_view key, std::string_view value,
                                 int limit, std::string_view count_key) {
  auto values = TextToRealList(value);
  CutToLength(ctx, key, values, limit, count_key);
  return values;
}

// The cut is taken before conversion, so it counts 60 file bytes. "..." marks that the text was
// longer.
std::string Shown(std::string_view raw) {
  constexpr std::size_t kShown = 60;
  std::string out = Cp1251ToUtf8(raw.substr(0, kShown));
  if (raw.size() > kShown) out += "...";
  return out;
}

namespace {

// The names are indexed by SectionKind and must follow the enum. That order is also the stage
// order ReadProcessor enforces.
constexpr std::array<std::string_view, kSectionKinds> kSectionNames{"varset", "server", "link", "wdlink",
                                                                    "ef",     "tun",    "pv",   "trends"};
// These names appear only in warnings. Trends has no count in the proc section; ReadProcessor
// fixes its count at 1.
constexpr std::array<std::string_view, kSectionKinds> kCountKeys{"VSN", "ServerN", "LinkN", "WDNum",
                                                                 "EFN", "TunN",    "PVN",   "trends"};

// The kind of a processor's element section, or -1.
int KindOf(std::string_view name) {
  for (int k = 0; k < kSectionKinds; ++k)
    if (SameKey(name, kSectionNames[k])) return k;
  return -1;
}

// Known sections stop SkipUnknownSections. app, proc and end are known but have no SectionKind.
bool IsKnownSection(std::string_view name) {
  return KindOf(name) >= 0 || SameKey(name, "app") || SameKey(name, "proc") || SameKey(name, "end");
}

// Skips the lines of the current section, up to the next "*" line, with a warning saying why.
void SkipSection(ReadContext& c, const std::string& why) {
  // The warning points at the header line. section is updated so that a file ending here is
  // reported under the skipped section's name.
  c.Warn(fmt::format("{}; its lines are skipped", why), c.header.number);
  c.section = Shown(c.header.value);
  RawLine line;
  while (c.NextInSection(line)) {
  }
}

// Skips every section the reader does not know, up to the next known one.
void SkipUnknownSections(ReadContext& c) {
  // The loop runs because several unknown sections may follow one another. It stops with header
  // naming a known section.
  while (!IsKnownSection(c.header.value))
    SkipSection(c, fmt::format("the section \"{}\" is unknown", Shown(c.header.value)));
}

// A pv section: every line through the text setter of attribute access.
void ReadVariable(ReadContext& c, TVar& var) {
  // Non-ASCII values are converted to UTF-8 before the setter sees them, and one buffer is reused
  // across lines. Real keys also pass the raw value through ReadReal for its warning alone. A
  // ConversionError from the setter ends the read at this line.
  RawLine line;
  std::string converted;
  while (c.NextInSection(line)) {
    if (line.key.empty()) continue;
    std::string_view value = line.value;
    if (!IsAscii(value)) {
      converted = Cp1251ToUtf8(value);
      value = converted;
    }
    try {
      if (IsRealAttrKey(line.key))
        ReadReal(c, Shown(line.key), line.value);  // for its warning; the setter reads it the same way
      SetAttrText(var, line.key, value);
    } catch (const ConversionError&) {
      c.Fail(fmt::format("{}: \"{}\" is not a valid integer", Shown(line.key), Shown(line.value)));
    }
  }
}

// A trends section: handed to the trend pages when they read it, skipped otherwise.
void ReadTrends(ReadContext& c, const ProjectFileHooks& hooks, TProcessor& proc) {
  // Lines are collected only when a hook is set. Each length is its own limit, so keys and values
  // are converted but never cut, and lines without a key are dropped.
  std::vector<FileLine> lines;
  RawLine line;
  while (c.NextInSection(line))
    if (hooks.readTrends && !line.key.empty())
      lines.push_back(
          {ReadText(line.key, line.key.size()), ReadText(line.value, line.value.size()), line.number});
  // Without a hook the section's lines are still consumed, so the cursor stands at the next header
  // either way.
  if (!hooks.readTrends) return;
  try {
    hooks.readTrends(proc, lines);
  } catch (const ProjectFileError& e) {
    // An error from the hook with no file name is given this file's name and keeps its line
    // number. An error that already names a file passes through unchanged.
    if (!e.file().empty()) throw;
    throw ProjectFileError(c.file, e.line(), e.message());
  }
}

// The proc section and the element sections that follow it, in their order and up to their counts.
void ReadProcessor(ReadContext& c, const ProjectFileHooks& hooks, TProcessor& proc) {
  // expected is reset for each processor and trends is allowed once. Every count the proc section
  // leaves at 0 makes sections of that kind surplus and skipped.
  c.section = "proc";
  c.expected = {};
  c.expected[kTrendsSection] = 1;
  ReadSection(ProcFields(), c, proc);
  // PVOrderN is kept here because AddVariable advances it while the pv sections are created.
  const int32_t pv_order_n = proc.PVOrderN;

  // stage is the kind being read and done counts its sections read so far. With VSN=2, a third
  // varset is skipped with a warning, and a varset after a server section is out of place.
  int stage = 0;
  int done = 0;
  for (;;) {
    SkipUnknownSections(c);
    const int kind = KindOf(c.header.value);
    // A negative kind here can only be app, proc or end, since unknown sections were just skipped.
    if (kind < 0) break;  // proc, app or end: this processor is complete
    if (kind < stage) {
      SkipSection(c,
                  fmt::format("the section \"{}\" is out of place after the \"{}\" sections of the processor "
                              "\"{}\"",
                              kSectionNames[kind], kSectionNames[stage], proc.name));
      continue;
    }
    if (kind > stage) {
      stage = kind;
      done = 0;
    }
    if (done >= c.expected[kind]) {
      if (kind == kTrendsSection)
        SkipSection(c, fmt::format("a second \"trends\" section in the processor \"{}\"", proc.name));
      else
        SkipSection(c, fmt::format("the processor \"{}\" announces {}={}, but another \"{}\" section follows",
                                   proc.name, kCountKeys[kind], c.expected[kind], kSectionNames[kind]));
      continue;
    }
    ++done;
    c.section = kSectionNames[kind];
    switch (kind) {
      case kVarSetSection:
        // done is 1-based and grows by one per section, so each record is appended after the
        // previous one.
        ReadSection(VarSetFields(), c, AddVarSet(proc, done));
        break;
      case kServerSection:
        ReadSection(ServerFields(), c, AddServer(proc, done));
        break;
      case kLinkSection:
        ReadSection(LinkFields(), c, AddLink(proc, done));
        break;
      case kWDLinkSection:
        ReadSection(WDLinkFields(), c, AddWDLink(proc, done));
        break;
      case kEFSection:
        ReadSection(EFFields(), c, AddEF(proc, done));
        break;
      case kTunSection:
        ReadSection(TunFields(), c, AddModel(proc, done));
        break;
      case kPVSection: {
        // AddVariable refuses the 101st variable with CapacityError, which ReadProjectText turns
        // into a file error at this line.
        TVar& var = proc.var(AddVariable(proc));
        SetUpVarAverages(var);  // as a variable created by hand; the section's lines then override
        ReadVariable(c, var);
        break;
      }
      default:
        ReadTrends(c, hooks, proc);
        break;
    }
  }
  // Creating the variables advanced the counter; it keeps the file's value unless an Order is higher.
  proc.PVOrderN = pv_order_n;
  // For example, a file PVOrderN of 5 with variable Orders 3 and 7 ends as 7.
  for (const TVar& v : proc.vars) proc.PVOrderN = std::max(proc.PVOrderN, v.Order);
}

// Lines before the first "*" line are passed over. The first section must be app, otherwise the
// file is refused.
std::unique_ptr<TApp> ReadApp(ReadContext& c, const ProjectFileHooks& hooks) {
  RawLine line;
  do {
    if (!c.cursor.Next(line)) c.Fail("no section found: a project file begins with the line \"*=app\"");
  } while (line.key != "*");
  if (!SameKey(line.value, "app"))
    c.Fail(fmt::format("the file begins with the section \"{}\"; a project file begins with \"*=app\"",
                       Shown(line.value)));

  auto app = std::make_unique<TApp>();
  c.section = "app";
  ReadSection(AppFields(), c, *app);
  // Up to ProcN processors are read. When fewer proc sections follow, the loop stops and
  // processors holds only those read.
  for (int i = 1; i <= c.procN; ++i) {
    SkipUnknownSections(c);
    if (!SameKey(c.header.value, "proc")) break;
    ReadProcessor(c, hooks, AddProcessor(*app, i));
  }
  // Whatever comes after the processors up to "*=end" is skipped, as the tolerant reader never reads it.
  for (;;) {
    SkipUnknownSections(c);
    if (SameKey(c.header.value, "end")) break;
    // A proc section once ProcN processors are read gets its own message. Any other known section
    // here, including a proc after an early stop, is out of place.
    if (SameKey(c.header.value, "proc") && c.procN == static_cast<int>(app->processors.size()))
      SkipSection(c, fmt::format("the app section announces ProcN={}, but another \"proc\" section follows",
                                 c.procN));
    else
      SkipSection(c, fmt::format("the section \"{}\" is out of place", Shown(c.header.value)));
  }

  // Creating the processors advanced the counter; it keeps the file's value unless an Order is higher.
  app->OrderN = c.hasOrderN ? c.orderN : 0;
  // For example, no OrderN in the file and processor Orders 2 and 4 give 4.
  for (const TProcessor& p : app->processors) app->OrderN = std::max(app->OrderN, p.Order);
  return app;
}

}  // namespace
}  // namespace project_file

namespace {

// A file saved as UTF-8 by an editor: a byte order mark, or text that is valid UTF-8 and holds a
// Cyrillic letter in it (two bytes from D0 or D1). Windows-1251 Cyrillic text hardly ever forms
// valid UTF-8 sequences: its letters (C0-FF) follow each other instead of bytes 80-BF.
bool SavedAsUtf8(std::string_view bytes) {
  // A byte order mark alone decides it.
  if (bytes.starts_with("\xEF\xBB\xBF")) return true;
  bool cyrillic = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t more = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // C0, C1, F5-FF and stray continuation bytes 80-BF end the scan at once, which is how most
    // Windows-1251 Cyrillic text is ruled out early.
    if (lead >= 0xC2 && lead <= 0xDF)
      more = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      more = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
      more = 3;
    else
      return false;
    for (std::size_t k = 1; k <= more; ++k) {
      // A sequence cut short by the end of the bytes counts as not UTF-8.
      if (i + k >= bytes.size()) return false;
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
    }
    if (lead == 0xD0 || lead == 0xD1) cyrillic = true;
    i += more + 1;
  }
  // Pure ASCII text returns false and is read as Windows-1251, which encodes ASCII the same way.
  return cyrillic;
}

}  // namespace

std::unique_ptr<TApp> ReadProjectText(std::string_view bytes, const std::string& file,
                                      const ProjectFileHooks& hooks,
                                      std::vector<ProjectFileWarning>* warnings) {
  if (bytes.empty()) throw ProjectFileError(file, 0, "the file is empty");
  if (SavedAsUtf8(bytes))
    throw ProjectFileError(file, 0,
                           "the file is UTF-8; project files are Windows-1251 (convert with iconv -f utf-8 "
                           "-t cp1251)");
  project_file::LineCursor cursor(bytes, file);
  project_file::ReadContext ctx{cursor, file};
  // A refused file leaves the caller's list as it was.
  std::vector<ProjectFileWarning> found;
  ctx.warnings = &found;
  try {
    auto app = project_file::ReadApp(ctx, hooks);
    if (warnings) warnings->insert(warnings->end(), found.begin(), found.end());
    return app;
  } catch (const CapacityError& e) {
    ctx.Fail(e.what());
  }
}

std::unique_ptr<TApp> ReadProjectFile(const std::filesystem::path& path, const ProjectFileHooks& hooks,
                                      std::vector<ProjectFileWarning>* warnings) {
  const std::string file = path.string();
  std::error_code ec;
  // The error_code form keeps a missing path from throwing here; opening it below then fails with
  // its own message.
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status))
    throw ProjectFileError(file, 0, "cannot open the file: it is a folder");
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw ProjectFileError(file, 0, "cannot open the file: it is not a regular file");
  // Binary mode keeps CR bytes, which LineCursor drops itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ProjectFileError(file, 0, fmt::format("cannot open the file: {}", std::strerror(errno)));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw ProjectFileError(file, 0, "cannot read the file");
  return ReadProjectText(bytes.view(), file, hooks, warnings);
}

}  // namespace velmora
