// Number-format codes and built-in formats that show dates and times.
#include "import/xlsx_styles.h"

#include <charconv>
#include <cstdlib>
#include <map>

#include "import/xml_names.h"

namespace velmora {

// Reads only the first section of a format code, up to ';', and classifies it by its letters. d or
// y mean a date, h or s a time, and m alone a month. Quoted text, escaped characters and bracketed
// parts are skipped. "dd.mm.yyyy hh:mm" gives DateTime, "[h]:mm" gives Time, and "[Red]0.00" gives
// nullopt.
std::optional<SerialKind> FormatCodeKind(std::string_view code) {
  bool date = false, time = false, month = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;
    if (c == '"') {
      const std::size_t end = code.find('"', i + 1);
      // An unclosed quote ends the scan, keeping whatever was already found.
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown or padded as it is
      continue;
    }
    if (c == '[') {
      const std::size_t end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      // A bracket counts as time only when everything inside is h, m or s, as in "[mm]" or "[ss]".
      if (!inside.empty() &&
          (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' || inside[0] == 'M' || inside[0] == 's' ||
           inside[0] == 'S') &&
          inside.find_first_not_of("hHmMsS") == std::string_view::npos)
        time = true;
      i = end;
      continue;
    }
    switch (c) {
      case 'd':
      case 'D':
      case 'y':
      case 'Y':
        date = true;
        break;
      case 'h':
      case 'H':
      case 's':
      case 'S':
        time = true;
        break;
      case 'm':
      case 'M':
        month = true;
        break;
      default:
        break;
    }
  }
  if (date && time) return SerialKind::DateTime;
  if (date) return SerialKind::Date;
  if (time) return SerialKind::Time;
  // An m with no d, y, h or s is still read as a date.
  if (month) return SerialKind::Date;  // "mmm yy" without its year is still a month
  return std::nullopt;
}

// Maps built-in format ids by their ranges; an id outside them gives nullopt, and the value then
// shows as a plain number.
std::optional<SerialKind> BuiltInFormatKind(int id) {
  if (id >= 14 && id <= 17) return SerialKind::Date;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return SerialKind::Time;
  if (id == 22) return SerialKind::DateTime;
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return SerialKind::Date;  // East Asian dates
  return std::nullopt;
}

// Each xf of cellXfs adds one entry in order, so a cell's "s" attribute indexes the result
// directly. Styles that fail to parse give an empty vector.
std::vector<std::optional<SerialKind>> ReadStyleKinds(std::string_view styles_xml) {
  std::vector<std::optional<SerialKind>> kinds;
  pugi::xml_document doc;
  if (!doc.load_buffer(styles_xml.data(), styles_xml.size(), kXmlParse)) return kinds;
  const pugi::xml_node sheet = Child(doc, "styleSheet");
  std::map<int, std::optional<SerialKind>> custom;
  for (pugi::xml_node f = Child(sheet, "numFmts").first_child(); f; f = f.next_sibling())
    if (Is(f, "numFmt"))
      custom[Attr(f, "numFmtId").as_int(-1)] = FormatCodeKind(Attr(f, "formatCode").as_string());
  for (pugi::xml_node xf = Child(sheet, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
    if (!Is(xf, "xf")) continue;
    // An xf without numFmtId is taken as format 0.
    const int id = Attr(xf, "numFmtId").as_int(0);
    const auto it = custom.find(id);
    kinds.push_back(it != custom.end() ? it->second : BuiltInFormatKind(id));
  }
  return kinds;
}

}  // namespace velmora
