// .xlsx: the package's relationships to the first worksheet, shared strings, styles and cells.
#include "import/xlsx_reader.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "import/cell_text.h"
#include "import/file_bytes.h"
#include "import/sheet_scanner.h"
#include "import/xlsx_styles.h"
#include "import/xml_names.h"
#include "import/zip_package.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// Returns the folder of a part path with its trailing slash ("xl/workbook.xml" gives "xl/"), or an
// empty string for a part at the package root.
std::string Directory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// A relationship target resolved against the folder of the part that names it ("../x", "/x").
std::string Resolve(const std::string& base_dir, std::string_view target) {
  // A target starting with "/" is taken from the package root; any other target is appended to
  // base_dir. The segments are then normalised: ".." removes the previous segment (nothing at the
  // root), while "." and empty segments vanish. The base "xl/" with "../x/y.xml" gives "x/y.xml",
  // and with "worksheets/./sheet1.xml" it gives "xl/worksheets/sheet1.xml".
  std::string path =
      target.substr(0, 1) == "/" ? std::string(target.substr(1)) : base_dir + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // `<=` together with clamping find's npos to the size lets the segment after the last slash be
  // taken too.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// A parse failure becomes a TableReadError that names the part and pugixml's description and byte
// offset.
pugi::xml_document ParsePart(const std::string& xml, const std::string& file, std::string_view part) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), kXmlParse);
  if (!r)
    throw TableReadError(fmt::format("{}: the part {} is not well-formed XML ({} at byte {})", file, part,
                                     r.description(), r.offset));
  return doc;
}

// The target of the relationship `id` (or of the first of type ending `type_suffix`) in a .rels part.
std::string RelationshipTarget(const pugi::xml_document& rels, std::string_view id,
                               std::string_view type_suffix) {
  // A non-empty id must match the Id attribute exactly. With an empty id, the first relationship
  // whose Type ends in type_suffix is taken. When nothing matches, the result is an empty string.
  for (pugi::xml_node r = Child(rels, "Relationships").first_child(); r; r = r.next_sibling()) {
    if (!Is(r, "Relationship")) continue;
    const std::string_view type = Attr(r, "Type").as_string();
    if ((!id.empty() && Attr(r, "Id").as_string() == id) ||
        (id.empty() && type.size() >= type_suffix.size() &&
         type.substr(type.size() - type_suffix.size()) == type_suffix))
      return Attr(r, "Target").as_string();
  }
  return {};
}

// The concatenated text runs of a string item (<si> or <is>), without the phonetic runs.
void AppendRuns(const pugi::xml_node& node, std::string& out) {
  // Recursing into each "r" run collects the "t" texts of formatted runs; any other child element
  // is ignored.
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (Is(c, "t")) {
      out += c.child_value();
    } else if (Is(c, "r")) {
      AppendRuns(c, out);
    }
  }
}

struct Workbook {
  std::string sheetPath;
  bool date1904 = false;
};

// The workbook part is found through the officeDocument relationship of the root .rels. It stays
// "xl/workbook.xml" when that part or relationship is missing.
Workbook FindFirstSheet(ZipPackage& zip, const std::string& file) {
  std::string book_path = "xl/workbook.xml";
  if (const auto rels = zip.Read("_rels/.rels")) {
    const auto doc = ParsePart(*rels, file, "_rels/.rels");
    const std::string target = RelationshipTarget(doc, {}, "/officeDocument");
    if (!target.empty()) book_path = Resolve("", target);
  }
  const auto book_xml = zip.Read(book_path);
  if (!book_xml)
    throw TableReadError(fmt::format("{}: not an .xlsx workbook (it has no {})", file, book_path));
  const auto book = ParsePart(*book_xml, file, book_path);
  const pugi::xml_node root = Child(book, "workbook");
  Workbook wb;
  const std::string_view d1904 = Attr(Child(root, "workbookPr"), "date1904").as_string();
  // Any other value, or no attribute at all, keeps the 1900 date system.
  wb.date1904 = d1904 == "1" || d1904 == "true";
  pugi::xml_node first;
  // Only the first sheet element in document order is read, whatever its name.
  for (pugi::xml_node s = Child(root, "sheets").first_child(); s; s = s.next_sibling())
    if (Is(s, "sheet")) {
      first = s;
      break;
    }
  if (!first) throw TableReadError(fmt::format("{}: the workbook has no worksheet", file));
  const std::string dir = Directory(book_path);
  // For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels".
  const std::string rels_path = dir + "_rels/" + book_path.substr(dir.size()) + ".rels";
  if (const auto rels = zip.Read(rels_path)) {
    const auto doc = ParsePart(*rels, file, rels_path);
    const std::string target = RelationshipTarget(doc, Attr(first, "id").as_string(), {});
    if (!target.empty()) wb.sheetPath = Resolve(dir, target);
  }
  // When there is no relationships part or no target for the sheet's id, the reader falls back to
  // "worksheets/sheet1.xml" in the workbook's folder.
  if (wb.sheetPath.empty()) wb.sheetPath = dir + "worksheets/sheet1.xml";
  return wb;
}

// Each item is cleaned and cut once, here, so CellTexts can return it as it is. With no
// shared-strings part the list is empty, and every "s" cell then reads as empty. A stop is polled
// every 4096 strings.
std::vector<std::string> ReadSharedStrings(ZipPackage& zip, const std::string& file, ReadControl& control) {
  std::vector<std::string> strings;
  const auto xml = zip.Read("xl/sharedStrings.xml");
  if (!xml) return strings;
  const auto doc = ParsePart(*xml, file, "xl/sharedStrings.xml");
  for (pugi::xml_node si = Child(doc, "sst").first_child(); si; si = si.next_sibling()) {
    if (!Is(si, "si")) continue;
    std::string text;
    AppendRuns(si, text);
    strings.push_back(CleanCellText(text, kCellTextLimit));
    if ((strings.size() & 0xFFF) == 0) control.CheckStop();
  }
  return strings;
}

// Holds references to the shared strings and the style kinds, so both must outlive it; in
// ReadXlsxBytes they are locals declared before it.
class CellTexts {
 public:
  CellTexts(const std::vector<std::string>& shared, const std::vector<std::optional<SerialKind>>& styles,
            bool date1904)
      : shared_(shared), styles_(styles), date1904_(date1904) {}

  std::string Text(const ScannedCell& c) const {
    if (c.type == "inlineStr") return CleanCellText(c.inlineText, kCellTextLimit);
    const std::string_view value = c.value;
    if (c.type == "s") {
      std::size_t index = 0;
      const auto res = std::from_chars(value.data(), value.data() + value.size(), index);
      // An index that is not a number or lies past the end of the list gives an empty text, not an
      // error.
      return res.ec == std::errc() && index < shared_.size() ? shared_[index] : std::string();
    }
    // Only the exact value "1" is true.
    if (c.type == "b") return value == "1" ? "ИСТИНА" : "ЛОЖЬ";
    if (c.type == "str" || c.type == "e") return CleanCellText(value, kCellTextLimit);
    if (c.type == "d") {
      // Keeps at most the first 19 characters, which drops any fraction of a second or zone. A 'T'
      // at position 10 becomes a space before IsoDateTimeCellText.
      std::string iso(value.substr(0, 19));
      if (iso.size() > 10 && iso[10] == 'T') iso[10] = ' ';
      return IsoDateTimeCellText(iso);
    }
    // A number, shown by the style's number format.
    double number = 0;
    const char* first = value.data();
    // The leading '+' is skipped because from_chars does not accept it. The whole value must
    // parse, or its text is shown cleaned as it stands ("1.5x" stays "1.5x").
    if (!value.empty() && value[0] == '+') ++first;
    const auto res = std::from_chars(first, value.data() + value.size(), number);
    if (res.ec != std::errc() || res.ptr != value.data() + value.size())
      return CleanCellText(value, kCellTextLimit);
    const int style = c.style;
    // An in-range style index with a date or time kind goes to SerialCellText with the workbook's
    // date system. Any other style shows the plain number.
    if (style >= 0 && static_cast<std::size_t>(style) < styles_.size() &&
        styles_[static_cast<std::size_t>(style)])
      return SerialCellText(number, *styles_[static_cast<std::size_t>(style)], date1904_);
    return NumberCellText(number);
  }

 private:
  const std::vector<std::string>& shared_;
  const std::vector<std::optional<SerialKind>>& styles_;
  bool date1904_;
};

}  // namespace

TableData ReadXlsxBytes(std::string_view bytes, const std::string& name, ReadControl& control) {
  // Progress runs 0 at the start, 20 once the parts are read, 20..80 during the scan, 80 after it
  // and 100 at the end.
  control.Step(0, 100);
  ZipPackage zip(bytes, name, control);
  const Workbook wb = FindFirstSheet(zip, name);
  const std::vector<std::string> shared = ReadSharedStrings(zip, name, control);
  std::vector<std::optional<SerialKind>> styles;
  // Without a styles part the kinds are empty, so every number is shown plainly.
  if (const auto xml = zip.Read("xl/styles.xml")) styles = ReadStyleKinds(*xml);
  const auto sheet_xml = zip.Read(wb.sheetPath);
  if (!sheet_xml)
    throw TableReadError(fmt::format("{}: the first worksheet ({}) is missing", name, wb.sheetPath));
  control.Step(20, 100);

  // One pass over the sheet: the cells with a value and their texts, the merged areas.
  struct Placed {
    int row, col;
    std::string text;
  };
  struct Merge {
    int r1, c1, r2, c2;
  };
  std::vector<Placed> placed;
  std::vector<Merge> merges;
  int rows = 0, cols = 0;
  const CellTexts texts(shared, styles, wb.date1904);
  const std::size_t total = sheet_xml->size();
  try {
    ScanSheet(
        *sheet_xml,
        [&](ScannedCell& c) {
          // A cell without <v> or <is> is not placed and does not extend the bounds.
          if (!c.hasValue) return;
          // Counting placed cells during the scan bounds memory before the final rows x columns
          // check can be made.
          if (placed.size() >= control.limits.maxCells)
            throw TableReadError(fmt::format("{}: the sheet has more than the limit of {} cells", name,
                                             control.limits.maxCells));
          rows = std::max(rows, c.row);
          cols = std::max(cols, c.col);
          // The text is built at once from the scanned cell, so nothing here keeps a reference to
          // ScannedCell.
          placed.push_back({c.row, c.col, texts.Text(c)});
        },
        [&](std::string_view ref) {
          // A reference needs both corners to parse, with the first no greater than the second in
          // row and column; a single reference or a reversed area is ignored.
          const std::size_t colon = ref.find(':');
          Merge g{};
          if (colon != std::string_view::npos && ParseCellRef(ref.substr(0, colon), g.r1, g.c1) &&
              ParseCellRef(ref.substr(colon + 1), g.r2, g.c2) && g.r1 <= g.r2 && g.c1 <= g.c2)
            merges.push_back(g);
        },
        [&] {
          // The estimate assumes about 24 bytes of XML per placed cell. For a 240,000-byte sheet
          // the divisor is 10,000, so 5,000 cells give 20 + 30 = 50. The result is capped at 80.
          const std::size_t guess = 20 + 60 * placed.size() / std::max<std::size_t>(total / 24, 1);
          control.Step(std::min<std::size_t>(guess, 80), 100);
        });
  } catch (const std::runtime_error& e) {
    // Both of these types derive from std::runtime_error, so they are rethrown unchanged. Any
    // other runtime_error from the scan is reported as malformed XML in the sheet.
    if (dynamic_cast<const TableReadError*>(&e) || dynamic_cast<const TableReadCancelled*>(&e)) throw;
    throw TableReadError(
        fmt::format("{}: the part {} is not well-formed XML ({})", name, wb.sheetPath, e.what()));
  }
  control.Step(80, 100);

  // Merged areas anchored in a cell with a value reach as far as they go.
  if (!merges.empty()) {
    // Packs the row into the high 32 bits and the column into the low 32, one key for each (row,
    // column) pair of non-negative ints.
    auto key = [](int r, int c) {
      return (static_cast<std::uint64_t>(r) << 32) | static_cast<std::uint32_t>(c);
    };
    std::unordered_map<std::uint64_t, std::pair<int, int>> ends;
    for (const Merge& g : merges) {
      // Several areas anchored at the same cell keep the farthest row and column among them.
      auto& e = ends[key(g.r1, g.c1)];
      e = {std::max(e.first, g.r2), std::max(e.second, g.c2)};
    }
    // Only an anchor with non-empty text extends the table. A value at B2 with the area B2:D5
    // makes the table at least 5 rows by 4 columns, while an area over empty cells adds nothing.
    for (const Placed& p : placed)
      if (!p.text.empty())
        if (const auto it = ends.find(key(p.row, p.col)); it != ends.end()) {
          rows = std::max(rows, it->second.first);
          cols = std::max(cols, it->second.second);
        }
  }
  // Checked again here because merged areas can reach past every placed cell.
  CheckCellCount(name, static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(cols), control.limits);
  TableData table;
  table.Resize(rows, cols);
  // Texts are moved out of placed; a later cell with the same coordinates overwrites an earlier
  // one.
  for (Placed& p : placed) table.Cell(p.row, p.col) = std::move(p.text);
  control.Step(100, 100);
  return table;
}

TableData ReadXlsxTable(const std::filesystem::path& file, ReadControl& control) {
  return ReadXlsxBytes(ReadFileBytes(file, control.limits), file.string(), control);
}

}  // namespace velmora
