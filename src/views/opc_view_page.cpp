// The OPC view (`OPCview`): a processor's OPC servers and its links with their last values.
#include "views/opc_view_page.h"

#include "model/coded_values.h"
#include "model/text_codec.h"

namespace velmora::views {
namespace {

// The variable-and-attribute text is cut to this many characters by CutUtf8.
constexpr std::size_t kLinkNameChars = 61;

// The last processor whose Order matches wins; nullptr when none does.
const TProcessor* SourceProcessor(const TApp& app, int32_t order) {
  const TProcessor* found = nullptr;
  for (const TProcessor& p : app.processors)
    if (p.Order == order) found = &p;
  return found;
}

// Gives an empty name when there is no processor or no such variable.
std::string VarName(const TProcessor* proc, int32_t n) {
  const TVar* v = proc ? proc->vars.find(n) : nullptr;
  return v ? v->name : std::string();
}

}  // namespace

PageSnapshot BuildOPCViewPage(const TApp& app, const TProcessor& proc) {
  PageSnapshot page;
  page.page = Page::OPCview;
  page.title = proc.name;

  Grid servers;
  servers.columns = {{"Название источника", 200}, {"Сервер", 400}};
  servers.rows.reserve(proc.servers.size());
  for (const TServerEntry& s : proc.servers) {
    std::vector<Cell> row(2);
    row[0].text = s.alias;
    row[1].text = s.name;
    servers.rows.push_back(std::move(row));
  }

  Grid links;
  links.columns = {{"Переменная", 200}, {"Источник", 150}, {"Тэг", 300}, {"Направление", 170}, {"Значение", 220}};
  links.rows.reserve(proc.links.size());
  for (const TVarLink& l : proc.links) {
    std::vector<Cell> row(5);
    row[0].text = CutUtf8(VarName(&proc, l.VarID) + "." + l.Attr, kLinkNameChars);
    // For a read-from-variable link, ServerID holds the source processor's Order, not a server
    // number. The tag column then shows the source variable and its InputAttr.
    if (l.LinkDir == kLinkReadVar) {
      const TProcessor* source = SourceProcessor(app, l.ServerID);
      row[1].text = source ? source->name : std::string();
      row[2].text = VarName(source, l.InputVarID) + "." + l.InputAttr;
      row[3].text = "Чтение из переменной";
    } else {
      // ServerID is 1-based into servers, and an unknown number leaves the source column empty.
      const bool known = l.ServerID >= 1 && l.ServerID <= proc.ServerN();
      row[1].text = known ? proc.servers[static_cast<std::size_t>(l.ServerID - 1)].alias : std::string();
      row[2].text = l.Tag;
      row[3].text = l.LinkDir == kLinkReadTag ? "Чтение из тэга" : "Запись в тэг";
    }
    // Write links show the last text written and every other direction shows the last text read.
    row[4].text = l.LinkDir == kLinkWriteTag ? l.WrittenText : l.ReadText;
    links.rows.push_back(std::move(row));
  }
  page.grids = {std::move(servers), std::move(links)};
  return page;
}

}  // namespace velmora::views
