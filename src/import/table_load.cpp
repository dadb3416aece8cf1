// The loading of a table file: kind, missing-file warning and the choice of reader.
#include "import/table_load.h"

#include <fstream>

#include "import/txt_reader.h"
#include "import/xls_reader.h"
#include "import/xlsx_reader.h"

namespace velmora {
namespace {

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The first bytes of a file and whether the compound file holds an encrypted package.
struct Signature {
  bool zip = false;
  bool compound = false;
  bool encryptedPackage = false;
};

Signature ReadSignature(const std::filesystem::path& file) {
  Signature s;
  std::ifstream in(file, std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  const std::string_view h(head, static_cast<std::size_t>(in.gcount()));
  s.zip = h.substr(0, 4) == std::string_view("PK\x03\x04", 4);
  s.compound = h == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (s.compound) {
    // The directory names the stream "EncryptedPackage" in UTF-16; the directory sits early in a
    // small encrypted file, so the first megabyte is searched.
    static const std::string wanted = [] {
      std::string w;
      for (char c : std::string_view("EncryptedPackage")) {
        w += c;
        w += '\0';
      }
      return w;
    }();
    std::string buf(1 << 20, '\0');
    in.clear();
    in.seekg(0);
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    buf.resize(static_cast<std::size_t>(in.gcount()));
    s.encryptedPackage = buf.find(wanted) != std::string::npos;
  }
  return s;
}

}  // namespace

TableFileKind TableKindOf(const std::string& file_name) {
  if (EndsWith(file_name, "txt")) return TableFileKind::Text;
  if (EndsWith(file_name, "xls") || EndsWith(file_name, "xlsx")) return TableFileKind::Spreadsheet;
  return TableFileKind::NotRead;
}

std::string MissingFileWarning(const std::string& file_name) {
  return "Файла " + file_name + " на указанном месте не обнаружено!";
}

TableData ReadTableFile(const std::filesystem::path& file, ReadControl& control) {
  const std::string name = file.string();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) throw TableReadError(name + ": the file does not exist");
  switch (TableKindOf(name)) {
    case TableFileKind::Text:
      return ReadTxtTable(file, control);
    case TableFileKind::NotRead:
      throw TableReadError(name +
                           ": not a table file (the name must end in .xls, .xlsx or .txt, in lower case)");
    case TableFileKind::Spreadsheet:
      break;
  }
  if (!std::filesystem::is_regular_file(file, ec)) throw TableReadError(name + ": not a regular file");
  const Signature sig = ReadSignature(file);
  if (sig.zip) return ReadXlsxTable(file, control);
  if (sig.encryptedPackage) throw TableReadError(name + ": the workbook is password-protected");
  if (sig.compound) return ReadXlsTable(file, control);
  throw TableReadError(name + ": not a spreadsheet (neither an .xlsx nor an .xls workbook)");
}

}  // namespace velmora
