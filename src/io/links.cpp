// Link processing of the read stage.
#include "io/links.h"

#include "model/constcnv.h"

namespace velmora {

void ProcessLinks(TApp& app, TProcessor& proc) {
  for (auto& link : proc.links) {
    TVar* var = proc.vars.find(link.VarID);
    if (link.LinkDir == kLinkReadTag) {
      if (var && var->role == kDV) {
        var->SSvalue = var->ProcValue;
        var->CalcValue = var->ProcValue;
      }
    } else if (link.LinkDir == kLinkReadVar) {
      link.ReadText = "-";
      const int source_number = ProcNumberByOrder(app, link.ServerID);
      if (source_number == 0) continue;
      const TVar* source = app.proc(source_number).vars.find(link.InputVarID);
      if (source == nullptr || var == nullptr) continue;
      std::string text = GetAttrText(*source, link.InputAttr);
      if (text == "null") continue;
      SetAttrText(*var, link.Attr, text);
      link.ReadText = std::move(text);
    }
  }
}

}  // namespace velmora
