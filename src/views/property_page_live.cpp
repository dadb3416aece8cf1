// The property page in front, rebuilt for every frame from the records of its variable.
#include "views/property_page_live.h"

#include "views/dialog_commands.h"
#include "views/page_double_click.h"

namespace velmora::views {
namespace {

// Identity and name come from the target, not from the records, because those records no longer
// exist. The panels stay empty.
PropertyPage GonePage(const PropertyTarget& target, std::string why) {
  PropertyPage page;
  page.variable = target.variable;
  page.name = target.name;
  page.gone = std::move(why);
  return page;
}

}  // namespace

std::string ProcessorClosedText(std::string_view name) {
  return "Процессор переменной " + std::string(name) +
         " закрыт: значения больше не обновляются, Save ничего не сохранит.";
}

std::string VariableRemovedText(std::string_view name) {
  return "Переменная " + std::string(name) +
         " удалена: значения больше не обновляются, Save ничего не сохранит.";
}

PropertyPage BuildOpenPropertyPage(const TContext& ctx, const ConsoleView& view) {
  const PropertyTarget& target = view.property;
  // The processor is looked up by id on every build, so a closed processor is detected before any
  // variable search.
  const auto at = FindProcessorById(ctx, target.processor);
  if (!at) return GonePage(target, ProcessorClosedText(target.name));
  const TProcessor& proc = ctx.apps[at->app].proc(at->proc);
  // Variables are matched by id, not by name, so another variable that reuses a removed one's name
  // is not picked up.
  for (const TVar& var : proc.vars)
    if (var.id.value() == target.variable)
      return BuildPropertyPage(SetShowingVariable(ctx, proc, var), var, view.role);
  return GonePage(target, VariableRemovedText(target.name));
}

}  // namespace velmora::views
