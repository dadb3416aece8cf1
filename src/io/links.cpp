// Link processing of the read stage, and the value texts of the link list.
#include "io/links.h"

#include "model/coded_values.h"

namespace velmora {

// Each link is handled according to its direction; links in any other direction are left untouched
// by this pass.
void ProcessLinks(TApp& app, TProcessor& proc) {
  for (auto& link : proc.links) {
    TVar* var = proc.vars.find(link.VarID);
    if (link.LinkDir == kLinkReadTag) {
      if (var && var->role == kDV) {
        var->SSvalue = var->ProcValue;
        var->CalcValue = var->ProcValue;
      }
    } else if (link.LinkDir == kLinkReadVar) {
      link.ReadText.assign(1, '-');  // not = "-": GCC 12 warns falsely (-Wrestrict) at -O2
      const int source_number = ProcNumberByOrder(app, link.ServerID);
      // When no processor has that server number, the link is skipped and keeps "-" as its read
      // text. Missing variables are treated the same way.
      if (source_number == 0) continue;
      const TVar* source = app.proc(source_number).vars.find(link.InputVarID);
      if (source == nullptr || var == nullptr) continue;
      std::string text = GetAttrText(*source, link.InputAttr);
      // A source text of "null" changes neither the linked attribute nor the "-" read text.
      if (text == "null") continue;
      SetAttrText(*var, link.Attr, text);
      link.ReadText = std::move(text);
    }
  }
}

std::vector<std::string> RefreshLinkValues(const TProcessor& proc) {
  std::vector<std::string> texts;
  texts.reserve(proc.links.size());
  for (const auto& link : proc.links)
    texts.push_back(link.LinkDir == kLinkWriteTag ? link.WrittenText : link.ReadText);
  return texts;
}

}  // namespace velmora
