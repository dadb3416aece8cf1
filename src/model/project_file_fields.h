// Inside the project file module: the line cursor, the reading context and the key tables of the sections.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/coded_values.h"
#include "model/number_text.h"
#include "model/project_file.h"

namespace velmora::project_file {

// Longest line the reader accepts, in bytes; the longest line the writer produces is a few kilobytes.
inline constexpr std::size_t kMaxLineBytes = 65536;

// ASCII comparison without regard to case: keys and section names.
bool SameKey(std::string_view a, std::string_view b);

// One line as it stands in the file (Windows-1251).
struct RawLine {
  std::string_view text;  // the whole line without its end
  std::string_view key;   // before the first "="; empty without one and for a line of fewer than 2 characters
  std::string_view value;  // after it
  int number = 0;
};

// Walks the lines of the file's bytes; a line ends at LF, a CR before it is dropped.
class LineCursor {
 public:
  LineCursor(std::string_view bytes, const std::string& file) : bytes_(bytes), file_(file) {}
  // The next line; false at the end of the file. A line above kMaxLineBytes is a ProjectFileError.
  bool Next(RawLine& line);
  // The last line read (number 0 before the first).
  const RawLine& last() const { return last_; }

 private:
  std::string_view bytes_;
  const std::string& file_;
  std::size_t pos_ = 0;
  int number_ = 0;
  RawLine last_;
};

// Sections inside a processor, in their file order.
enum SectionKind : int {
  kVarSetSection,
  kServerSection,
  kLinkSection,
  kWDLinkSection,
  kEFSection,
  kTunSection,
  kPVSection,
  kTrendsSection,
  kSectionKinds
};

// What a read carries from line to line: the cursor, the section being read and the counts that the
// app and proc sections announce (the records themselves are counted by what is created).
struct ReadContext {
  ReadContext(LineCursor& c, const std::string& f) : cursor(c), file(f) {}

  LineCursor& cursor;
  const std::string& file;
  RawLine header;          // the "*" line that closed the last section: it names the next one
  std::string section;     // name of the section being read, for messages
  int procN = 0;           // ProcN of the app section
  bool hasOrderN = false;  // OrderN given in the app section
  int32_t orderN = 0;
  std::array<int, kSectionKinds> expected{};            // VSN, ServerN, ... of the proc section
  std::vector<ProjectFileWarning>* warnings = nullptr;  // where oddities go; none kept when null

  // A warning at line (the last line read when 0).
  void Warn(const std::string& message, int line = 0) const;

  // A ProjectFileError at the last line read.
  [[noreturn]] void Fail(const std::string& message) const;
  // The file ended before the closing "*=end" line.
  [[noreturn]] void FailTruncated() const;
  // The next line of the current section: false at the "*" line that closes it (kept as header).
  // The end of the file inside a section is FailTruncated.
  bool NextInSection(RawLine& line);
};

// Value readers of the section keys. Integers are strict, reals and lists tolerant.
int32_t ReadInt(const ReadContext& ctx, std::string_view key, std::string_view value);
uint8_t ReadByte(const ReadContext& ctx, std::string_view key, std::string_view value);
// A real as TextToReal reads it; a text with characters that are not part of the number ("7O") is
// read the same, with a warning, so that files that load today keep loading.
double ReadReal(const ReadContext& ctx, std::string_view key, std::string_view value);
// A count: an integer from 0 to limit.
int ReadCount(const ReadContext& ctx, std::string_view key, std::string_view value, int limit);
// Text in UTF-8, cut to limit characters.
std::string ReadText(std::string_view value, std::size_t limit);
// A list of at most limit entries (the count that gates it, named count_key); entries past the limit
// are dropped with a warning.
std::vector<int32_t> ReadIntList(const ReadContext& ctx, std::string_view key, std::string_view value,
                                 int limit, std::string_view count_key);
std::vector<double> ReadRealList(const ReadContext& ctx, std::string_view key, std::string_view value,
                                 int limit, std::string_view count_key);
// A file text shown in a message: UTF-8, cut to 60 characters.
std::string Shown(std::string_view raw);

enum class FieldKind : uint8_t { Text, Int, Byte, Real, Bool, Custom };

// One key of a section: its spelling as written, its field and form, or its own read and write.
template <class R>
struct Field {
  std::string_view key;
  FieldKind kind = FieldKind::Custom;
  std::size_t limit = 0;  // Text: length in characters
  std::string R::*text = nullptr;
  int32_t R::*integer = nullptr;
  uint8_t R::*byte = nullptr;
  double R::*real = nullptr;
  bool R::*flag = nullptr;
  void (*read)(ReadContext&, R&, std::string_view key, std::string_view value) = nullptr;
  void (*write)(LineWriter&, std::string_view key, const R&) = nullptr;
  bool (*when)(const R&) = nullptr;  // written only when this holds
  bool readBack = true;              // false: written but not read
};

template <class R>
Field<R> TextField(std::string_view key, std::string R::*m, std::size_t limit) {
  return {.key = key, .kind = FieldKind::Text, .limit = limit, .text = m};
}
template <class R>
Field<R> IntField(std::string_view key, int32_t R::*m) {
  return {.key = key, .kind = FieldKind::Int, .integer = m};
}
template <class R>
Field<R> ByteField(std::string_view key, uint8_t R::*m) {
  return {.key = key, .kind = FieldKind::Byte, .byte = m};
}
template <class R>
Field<R> RealField(std::string_view key, double R::*m) {
  return {.key = key, .kind = FieldKind::Real, .real = m};
}
template <class R>
Field<R> BoolField(std::string_view key, bool R::*m) {
  return {.key = key, .kind = FieldKind::Bool, .flag = m};
}
template <class R>
Field<R> CustomField(std::string_view key, void (*read)(ReadContext&, R&, std::string_view, std::string_view),
                     void (*write)(LineWriter&, std::string_view, const R&)) {
  return {.key = key, .read = read, .write = write};
}

// Applies one line to the record; a key the table does not hold is ignored.
template <class R>
void ApplyLine(const std::vector<Field<R>>& fields, ReadContext& ctx, R& rec, const RawLine& line) {
  for (const Field<R>& f : fields) {
    if (!SameKey(f.key, line.key)) continue;
    if (!f.readBack) return;
    switch (f.kind) {
      case FieldKind::Text:
        rec.*f.text = ReadText(line.value, f.limit);
        break;
      case FieldKind::Int:
        rec.*f.integer = ReadInt(ctx, f.key, line.value);
        break;
      case FieldKind::Byte:
        rec.*f.byte = ReadByte(ctx, f.key, line.value);
        break;
      case FieldKind::Real:
        rec.*f.real = ReadReal(ctx, f.key, line.value);
        break;
      case FieldKind::Bool:
        rec.*f.flag = ParseBool(line.value);
        break;
      case FieldKind::Custom:
        f.read(ctx, rec, f.key, line.value);
        break;
    }
    return;
  }
}

// Writes the record's keys in table order.
template <class R>
void WriteFields(const std::vector<Field<R>>& fields, LineWriter& w, const R& rec) {
  for (const Field<R>& f : fields) {
    if (f.when && !f.when(rec)) continue;
    switch (f.kind) {
      case FieldKind::Text:
        w.Text(f.key, rec.*f.text, f.limit);
        break;
      case FieldKind::Int:
        w.Int(f.key, rec.*f.integer);
        break;
      case FieldKind::Byte:
        w.Int(f.key, rec.*f.byte);
        break;
      case FieldKind::Real:
        w.Real(f.key, rec.*f.real);
        break;
      case FieldKind::Bool:
        w.Bool(f.key, rec.*f.flag);
        break;
      case FieldKind::Custom:
        f.write(w, f.key, rec);
        break;
    }
  }
}

// Reads the lines of a section into the record up to its closing "*" line (left unread).
template <class R>
void ReadSection(const std::vector<Field<R>>& fields, ReadContext& ctx, R& rec) {
  RawLine line;
  while (ctx.NextInSection(line))
    if (!line.key.empty()) ApplyLine(fields, ctx, rec, line);
}

// The key tables, keys in their written order.
const std::vector<Field<TApp>>& AppFields();
const std::vector<Field<TProcessor>>& ProcFields();
const std::vector<Field<TVarSet>>& VarSetFields();
const std::vector<Field<TServerEntry>>& ServerFields();
const std::vector<Field<TVarLink>>& LinkFields();
const std::vector<Field<TWDLink>>& WDLinkFields();
const std::vector<Field<TEF>>& EFFields();
const std::vector<Field<TTuning>>& TunFields();
// The keys of a model cell block (the MV filter blocks have the same but KFunction).
const std::vector<Field<TTransferFunction>>& CellFields();

}  // namespace velmora::project_file
