// The worksheet scanner: tags, attributes, entity decoding and the few elements a table needs.
#include "import/sheet_scanner.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "model/text_codec.h"

namespace velmora {
namespace {

// These bounds keep the column arithmetic in ParseCellRef from overflowing. A row attribute
// outside 1..kMaxSheetRows is ignored.
constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetCols = 16384;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Namespace prefixes are dropped, so "x:row" matches "row".
std::string_view LocalPart(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A character reference as UTF-8; one that names no character (0, a surrogate, beyond the
// range) becomes "?".
void AppendCodePoint(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    out += '?';
  else
    AppendUtf8(out, static_cast<char32_t>(cp));
}

// Appends text with its entities and character references decoded; an unknown one stays as written.
void AppendDecoded(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, amp - i));
    const std::size_t semi = text.find(';', amp);
    // An '&' with no ';' within 12 bytes is copied as it stands and scanning resumes after it, so
    // a stray ampersand cannot swallow the following text.
    if (semi == std::string_view::npos || semi - amp > 12) {
      out += '&';
      i = amp + 1;
      continue;
    }
    const std::string_view name = text.substr(amp + 1, semi - amp - 1);
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      // "&#x41;" is read in base 16 and "&#65;" in base 10. from_chars must consume the whole
      // name, so "&#x;" or "&#6a;" is kept as written.
      const bool hex = name[1] == 'x' || name[1] == 'X';
      unsigned long cp = 0;
      const char* first = name.data() + (hex ? 2 : 1);
      const auto r = std::from_chars(first, name.data() + name.size(), cp, hex ? 16 : 10);
      if (r.ec == std::errc() && r.ptr == name.data() + name.size())
        AppendCodePoint(out, cp);
      else
        out.append(text.substr(amp, semi - amp + 1));
    } else {
      out.append(text.substr(amp, semi - amp + 1));
    }
    i = semi + 1;
  }
}

struct Tag {
  std::string_view name;   // local name
  std::string_view attrs;  // the text between the name and the end
  bool closing = false;
  bool selfClosing = false;
};

// The value of attribute `local` (any prefix) in a tag's attribute text.
std::string_view AttrValue(std::string_view attrs, std::string_view local) {
  // The attributes are walked pair by pair as name="value" or name='value'. A pair without '=' or
  // quotes ends the search, and the result is then empty, the same as an absent attribute. For
  // example, ` r="B3" s="1"` looked up with "s" gives "1".
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && IsSpace(attrs[i])) ++i;
    const std::size_t name_start = i;
    while (i < attrs.size() && attrs[i] != '=' && !IsSpace(attrs[i])) ++i;
    const std::string_view name = attrs.substr(name_start, i - name_start);
    while (i < attrs.size() && IsSpace(attrs[i])) ++i;
    if (i >= attrs.size() || attrs[i] != '=') return {};
    ++i;
    while (i < attrs.size() && IsSpace(attrs[i])) ++i;
    if (i >= attrs.size() || (attrs[i] != '"' && attrs[i] != '\'')) return {};
    const char quote = attrs[i++];
    const std::size_t end = attrs.find(quote, i);
    if (end == std::string_view::npos) return {};
    if (LocalPart(name) == local) return attrs.substr(i, end - i);
    i = end + 1;
  }
  return {};
}

// The whole text must be a number: "", "12a" and an overflow all give the fallback.
int ToInt(std::string_view s, int fallback) {
  int v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : fallback;
}

[[noreturn]] void Malformed(std::size_t at, const char* what) {
  throw std::runtime_error(std::string(what) + " at byte " + std::to_string(at));
}

}  // namespace

bool ParseCellRef(std::string_view ref, int& row, int& col) {
  std::size_t i = 0;
  int c = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    // The letters are read in base 26 with A=1, and `| 0x20` lowercases them. For example, "AB12"
    // gives c = 1*26 + 2 = 28 and row 12.
    c = c * 26 + ((ref[i] | 0x20) - 'a' + 1);
    if (c > kMaxSheetCols) return false;
    ++i;
  }
  int r = 0;
  const auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  // The reference needs at least one letter and digits through to its end, so "12", "B0" and "B3x"
  // are refused.
  if (i == 0 || res.ec != std::errc() || res.ptr != ref.data() + ref.size() || r < 1 || r > kMaxSheetRows)
    return false;
  row = r;
  col = c;
  return true;
}

void ScanSheet(std::string_view xml, const std::function<void(ScannedCell&)>& cell,
               const std::function<void(std::string_view ref)>& merge, const std::function<void()>& stop) {
  bool in_data = false, data_seen = false, in_cell = false, in_is = false, in_phonetic = false;
  // Text is collected only while capture is set, inside a <v> or a counted inline <t>.
  std::string* capture = nullptr;  // where text goes: the value or the inline runs
  int row = 0, col = 0;
  long long rows_seen = 0;
  ScannedCell current;
  std::size_t pos = 0;
  while (pos < xml.size()) {
    const std::size_t lt = xml.find('<', pos);
    const std::size_t text_end = lt == std::string_view::npos ? xml.size() : lt;
    if (capture && text_end > pos) AppendDecoded(*capture, xml.substr(pos, text_end - pos));
    if (lt == std::string_view::npos) break;
    const std::string_view rest = xml.substr(lt);
    // Comments and CDATA are found before the '>' search, since they may contain '>'.
    if (rest.starts_with("<!--")) {
      const std::size_t end = xml.find("-->", lt + 4);
      if (end == std::string_view::npos) Malformed(lt, "a comment does not end");
      pos = end + 3;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = xml.find("]]>", lt + 9);
      if (end == std::string_view::npos) Malformed(lt, "a CDATA section does not end");
      // CDATA is copied raw, without entity decoding.
      if (capture) capture->append(xml.substr(lt + 9, end - lt - 9));
      pos = end + 3;
      continue;
    }
    const std::size_t gt = xml.find('>', lt + 1);
    if (gt == std::string_view::npos) Malformed(lt, "a tag does not end");
    pos = gt + 1;
    // Declarations such as <?xml ...?> and <!DOCTYPE ...> are skipped.
    if (rest.size() > 1 && (rest[1] == '?' || rest[1] == '!')) continue;  // declarations

    Tag tag;
    std::string_view body = xml.substr(lt + 1, gt - lt - 1);
    // The trailing '/' is removed before the leading one is checked, so "<c r=\"A1\"/>" is read as
    // self-closing.
    if (!body.empty() && body.back() == '/') {
      tag.selfClosing = true;
      body.remove_suffix(1);
    }
    if (!body.empty() && body[0] == '/') {
      tag.closing = true;
      body.remove_prefix(1);
    }
    std::size_t name_end = 0;
    while (name_end < body.size() && !IsSpace(body[name_end])) ++name_end;
    tag.name = LocalPart(body.substr(0, name_end));
    tag.attrs = body.substr(name_end);

    if (tag.name == "sheetData") {
      // A self-closing <sheetData/> marks the data as seen but empty.
      in_data = !tag.closing && !tag.selfClosing;
      data_seen = true;
    } else if (tag.name == "mergeCell" && !tag.closing) {
      merge(AttrValue(tag.attrs, "ref"));
    } else if (!in_data) {
      continue;
    } else if (tag.name == "row" && !tag.closing) {
      const int given = ToInt(AttrValue(tag.attrs, "r"), 0);
      // If r is missing or out of range, the row follows the previous one. The column count
      // restarts for cells without a reference.
      row = given >= 1 && given <= kMaxSheetRows ? given : row + 1;
      col = 0;
      // stop is called once every 4096 rows (the low 12 bits of the count are zero).
      if ((++rows_seen & 0xFFF) == 0) stop();
    } else if (tag.name == "c") {
      if (tag.closing) {
        // A cell is reported at its end tag, after its value and text have been collected.
        if (in_cell) cell(current);
        in_cell = in_is = in_phonetic = false;
        capture = nullptr;
        continue;
      }
      // With no usable r, the cell takes the current row and the column after the last cell.
      current.row = row;
      current.col = col + 1;
      int r = 0, c = 0;
      if (ParseCellRef(AttrValue(tag.attrs, "r"), r, c)) {
        current.row = r;
        current.col = c;
      }
      col = current.col;
      current.type = AttrValue(tag.attrs, "t");
      current.style = ToInt(AttrValue(tag.attrs, "s"), 0);
      current.hasValue = false;
      current.value.clear();
      current.inlineText.clear();
      in_cell = !tag.selfClosing;
      // A self-closing cell is reported at once, with no value.
      if (tag.selfClosing) cell(current);
    } else if (!in_cell) {
      continue;
    } else if (tag.name == "v") {
      // Even an empty or self-closing <v> marks the cell as having a value.
      if (!tag.closing) current.hasValue = true;
      capture = tag.closing || tag.selfClosing ? nullptr : &current.value;
    } else if (tag.name == "is") {
      if (!tag.closing) current.hasValue = true;
      in_is = !tag.closing && !tag.selfClosing;
    } else if (tag.name == "rPh") {
      // Text inside phonetic runs is not counted, so it does not mix with the inline text.
      in_phonetic = !tag.closing && !tag.selfClosing;
    } else if (tag.name == "t" && in_is && !in_phonetic) {
      capture = tag.closing || tag.selfClosing ? nullptr : &current.inlineText;
    }
  }
  // Ending inside sheetData, or inside a cell after sheetData was seen, is an error.
  if (in_data || (in_cell && data_seen)) Malformed(xml.size(), "the sheet ends inside its data");
}

}  // namespace velmora
