// Lists, filters, checks and the working copy of the page editor and the trend editor.
#include "views/trend_editors.h"

#include <stdexcept>

#include "model/catalogue.h"
#include "model/coded_values.h"
#include "model/processor_record.h"
#include "model/variable_record.h"
#include "model/varset_record.h"
#include "trends/trend_page_ops.h"

namespace velmora::views {

const EditorVariable* TrendCatalogue::Find(int number) const {
  for (const auto& v : vars)
    if (v.number == number) return &v;
  return nullptr;
}

TrendCatalogue BuildTrendCatalogue(const TProcessor& proc) {
  TrendCatalogue cat;
  for (int n = 1; n <= proc.vars.size(); ++n) {
    const TVar& v = proc.vars[n];
    cat.vars.push_back({n, v.Order, v.name, v.role});
  }
  for (int s = 1; s <= proc.varsets.size(); ++s) {
    const TVarSet& set = proc.varsets[s];
    EditorSet es;
    es.name = set.name;
    es.members.assign(set.VarID.begin(), set.VarID.end());
    es.cv.assign(set.CV.begin(), set.CV.end());
    es.mv.assign(set.MV.begin(), set.MV.end());
    es.dv.assign(set.DV.begin(), set.DV.end());
    cat.sets.push_back(std::move(es));
  }
  return cat;
}

std::vector<std::string> SetChoices(const TrendCatalogue& cat) {
  std::vector<std::string> out{std::string(kAllItems)};
  for (const auto& s : cat.sets) out.push_back(s.name);
  return out;
}

std::vector<std::string> TypeChoices() { return {std::string(kAllItems), "CV", "MV", "DV", "None"}; }

namespace {

// The role of a "Тип" item (1 CV, 2 MV, 3 DV, 4 None = POV).
uint8_t RoleOfType(int type) { return static_cast<uint8_t>(type == 4 ? int{kPOV} : type); }

}  // namespace

int TypeItemOfRole(uint8_t role) {
  switch (role) {
    case kCV:
      return 1;
    case kMV:
      return 2;
    case kDV:
      return 3;
    default:
      return 4;
  }
}

std::vector<int> VariableChoices(const TrendCatalogue& cat, int set, int type) {
  std::vector<int> out;
  if (set <= 0 || set > static_cast<int>(cat.sets.size())) {
    for (const auto& v : cat.vars)
      if (type <= 0 || type > 4 || v.role == RoleOfType(type)) out.push_back(v.number);
    return out;
  }
  const EditorSet& s = cat.sets[set - 1];
  const std::vector<int>* list = &s.members;
  switch (type) {
    case 1:
      list = &s.cv;
      break;
    case 2:
      list = &s.mv;
      break;
    case 3:
      list = &s.dv;
      break;
    case 4:
      for (int n : s.members)
        if (const EditorVariable* v = cat.Find(n); v != nullptr && v->role == kPOV) out.push_back(n);
      return out;
    default:
      break;
  }
  for (int n : *list)
    if (cat.Find(n) != nullptr) out.push_back(n);
  return out;
}

std::vector<std::string> ParameterChoices(uint8_t role) {
  static constexpr std::string_view kCandidates[] = {"ProcValue",
                                                     "CalcValue",
                                                     "CorrValue",
                                                     "SSvalue",
                                                     "SV",
                                                     "EV",
                                                     "ControlMin",
                                                     "ControlMax",
                                                     "OldCorrValue",
                                                     "LimitMin",
                                                     "LimitMax",
                                                     "move",
                                                     "MaxMoveUp",
                                                     "MaxMoveDown",
                                                     "MinMove",
                                                     "timeLimitLeft",
                                                     "CalcAverage",
                                                     "CorrAverage",
                                                     "ActMode",
                                                     "ReqMode",
                                                     "LabLastValue",
                                                     "calibrationHiLimit",
                                                     "calibrationLoLimit",
                                                     "innovation",
                                                     "OutputError",
                                                     "LabValue"};
  std::vector<std::string> out;
  for (std::string_view key : kCandidates) {
    const CatalogueRow* row = FindCatalogueRow(key);
    if (row != nullptr && TrendOffersRow(*row, role)) out.emplace_back(row->Key);
  }
  return out;
}

PageDraft DraftOfPage(const TPage& page, int app, int proc, int pageNum) {
  PageDraft d;
  d.app = app;
  d.proc = proc;
  d.page = pageNum;
  for (int i = 1; i <= page.numOfVar; ++i) {
    const TTrend* t = page.variables[i].get();
    if (t == nullptr) continue;
    DraftTrend dt;
    if (t->variable != nullptr) {
      dt.varOrder = t->variable->Order;
      dt.varName = t->variable->name;
      dt.role = t->variable->role;
      if (t->p != nullptr)
        for (int n = 1; n <= t->p->vars.size(); ++n)
          if (&t->p->vars[n] == t->variable) dt.varNumber = n;
    }
    dt.attr = t->attr;
    dt.unit = t->unitOfMeas;
    dt.remark = t->comments;
    dt.color = t->color;
    dt.nameOfTrend = t->nameOfTrend;
    d.trends.push_back(std::move(dt));
  }
  return d;
}

namespace {

bool Complete(const TrendFields& f) { return f.var != nullptr && !f.attr.empty(); }

DraftTrend TrendOf(const TrendFields& f) {
  DraftTrend t;
  t.varNumber = f.var->number;
  t.varOrder = f.var->order;
  t.varName = f.var->name;
  t.role = f.var->role;
  t.attr = f.attr;
  t.unit = f.unit;
  t.remark = f.remark;
  t.color = f.color;
  t.nameOfTrend = f.var->name + "." + f.attr;
  return t;
}

}  // namespace

Outcome AddToDraft(PageDraft& draft, const TrendFields& f) {
  if (!Complete(f)) return Outcome::Refused(std::string(kFillAllFields));
  if (static_cast<int>(draft.trends.size()) < kMaxTrendsPerPage) draft.trends.push_back(TrendOf(f));
  return Outcome::Done();
}

Outcome EditInDraft(PageDraft& draft, int row, const TrendFields& f) {
  if (!Complete(f)) return Outcome::Refused(std::string(kFillAllFields));
  if (row >= 0 && row < static_cast<int>(draft.trends.size())) draft.trends[row] = TrendOf(f);
  return Outcome::Done();
}

std::string DeleteQuestion(const PageDraft& draft, int row) {
  if (row < 0 || row >= static_cast<int>(draft.trends.size())) return {};
  return "Удалить тренд " + draft.trends[row].nameOfTrend + "?";
}

void DeleteFromDraft(PageDraft& draft, int row) {
  if (row >= 0 && row < static_cast<int>(draft.trends.size())) draft.trends.erase(draft.trends.begin() + row);
}

Grid DraftGrid(const PageDraft& draft) {
  Grid g;
  g.columns = {{"Цвет", 40}, {"Тип", 50}, {"Имя тренда", 100}, {"Ед.Изм.", 100}, {"Примечание", 200}};
  for (const auto& t : draft.trends) {
    std::vector<Cell> row(5);
    row[0].background = Colour::Rgb(t.color & 0xFF, (t.color >> 8) & 0xFF, (t.color >> 16) & 0xFF);
    row[1].text = RoleText(t.role);
    row[2].text = t.nameOfTrend;
    row[3].text = t.unit;
    row[4].text = t.remark;
    g.rows.push_back(std::move(row));
  }
  return g;
}

uint32_t RandomSwatch(std::mt19937& rng) {
  std::uniform_int_distribution<uint32_t> channel(0, 254);
  const uint32_t r = channel(rng), g = channel(rng), b = channel(rng);
  return r | (g << 8) | (b << 16);
}

TrendEditorStart OpenTrendEditor(const TrendCatalogue& cat, const DraftTrend& t) {
  TrendEditorStart s;
  s.type = TypeItemOfRole(t.role);
  s.variables = VariableChoices(cat, 0, s.type);
  for (std::size_t i = 0; i < s.variables.size(); ++i)
    if (const EditorVariable* v = cat.Find(s.variables[i]); v != nullptr && v->order == t.varOrder)
      s.variable = static_cast<int>(i);
  if (s.variable < 0) return s;
  s.parameters = ParameterChoices(t.role);
  for (std::size_t i = 0; i < s.parameters.size(); ++i)
    if (s.parameters[i] == t.attr) s.parameter = static_cast<int>(i);
  return s;
}

void ApplyDraft(TProcessor& proc, const PageDraft& draft) {
  if (draft.page < 1 || draft.page > kTrendPages) throw std::runtime_error("Нет страницы трендов");
  TPage& page = proc.trends.pages[draft.page];
  TPage fresh;
  fresh.p = &proc;
  for (const DraftTrend& t : draft.trends) {
    // By Order, the last variable carrying it, as stored references are resolved.
    TVar* var = nullptr;
    for (int n = 1; n <= proc.vars.size(); ++n)
      if (proc.vars[n].Order == t.varOrder) var = &proc.vars[n];
    if (var == nullptr)
      throw std::runtime_error("Переменная " + t.varName + " удалена; страница трендов не изменена");
    addTrend(fresh, var, t.unit, t.remark, t.attr, t.color);
    fresh.variables[fresh.numOfVar]->nameOfTrend = t.nameOfTrend;
  }
  fresh.allInOneCheck = page.allInOneCheck;
  fresh.pickSeries = page.pickSeries;
  getValueArchive(fresh);  // throws with the page untouched
  page.variables = std::move(fresh.variables);
  page.numOfVar = fresh.numOfVar;
  page.used = fresh.used;
  page.allInOneCheck = fresh.allInOneCheck;
  page.loadCheck = fresh.loadCheck;
}

}  // namespace velmora::views
