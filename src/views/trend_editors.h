// The page editor "Выбор переменной" and the trend editor: their lists, filters, checks and the
// working copy of the page they edit, in plain C++.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/outcome.h"
#include "model/trend_records.h"
#include "views/snapshot.h"

namespace velmora::views {

inline constexpr std::string_view kAllItems = "-Все-";
inline constexpr std::string_view kFillAllFields = "Заполните все поля!";
// The swatch's first colour: sky blue (RGB 166, 202, 240) as 0x00BBGGRR.
inline constexpr uint32_t kSkyBlue = 0xF0CAA6;

// A processor's variables and sets as the editors list them (taken on the engine thread).
struct EditorVariable {
  int number = 0;  // in the processor, from 1
  int32_t order = 0;
  std::string name;
  uint8_t role = 0;
};
struct EditorSet {
  std::string name;
  std::vector<int> members, cv, mv, dv;  // variable numbers
};
struct TrendCatalogue {
  std::vector<EditorVariable> vars;  // in number order
  std::vector<EditorSet> sets;
  const EditorVariable* Find(int number) const;
};
TrendCatalogue BuildTrendCatalogue(const TProcessor& proc);

// "Набор": "-Все-" and the set names. "Тип": "-Все-", "CV", "MV", "DV", "None".
std::vector<std::string> SetChoices(const TrendCatalogue& cat);
std::vector<std::string> TypeChoices();
// The "Тип" item of a role (CV 1, MV 2, DV 3, POV 4).
int TypeItemOfRole(uint8_t role);
// "Переменная" for set item `set` (0 all) and type item `type` (0 all): variable numbers. With every
// set, the processor's variables of that role (all of them for "-Все-"); with a set, its members, its
// role lists, or for "None" its members whose role is POV.
std::vector<int> VariableChoices(const TrendCatalogue& cat, int set, int type);
// "Параметр": the attribute keys a trend may draw for a variable of that role, in the fixed order.
std::vector<std::string> ParameterChoices(uint8_t role);

// One trend of the working copy.
struct DraftTrend {
  int varNumber = 0;
  int32_t varOrder = 0;
  std::string varName;
  uint8_t role = 0;
  std::string attr;
  std::string unit;
  std::string remark;
  uint32_t color = 0;
  // Kept from the page for trends the dialog does not touch.
  std::string nameOfTrend;
  friend bool operator==(const DraftTrend&, const DraftTrend&) = default;
};

// The working copy the page editor edits: a copy of the page's trend list, without points.
struct PageDraft {
  int app = 0, proc = 0, page = 1;
  std::vector<DraftTrend> trends;
  friend bool operator==(const PageDraft&, const PageDraft&) = default;
};
PageDraft DraftOfPage(const TPage& page, int app, int proc, int pageNum);

// What a fill-in of the editors gives: a variable and a parameter are required.
struct TrendFields {
  const EditorVariable* var = nullptr;
  std::string attr;  // empty: none chosen
  std::string unit;
  std::string remark;
  uint32_t color = kSkyBlue;
};
// "Добавить": refused with kFillAllFields when a field is missing; otherwise the trend is appended
// (a full page silently takes nothing).
Outcome AddToDraft(PageDraft& draft, const TrendFields& f);
// "Сохранить" of the trend editor for row `row` (from 0): refused with kFillAllFields when a field is
// missing.
Outcome EditInDraft(PageDraft& draft, int row, const TrendFields& f);
// "Удалить тренд NAME?" for a row, and the deletion.
std::string DeleteQuestion(const PageDraft& draft, int row);
void DeleteFromDraft(PageDraft& draft, int row);

// The editor's grid of the copy: "Цвет", "Тип", "Имя тренда", "Ед.Изм.", "Примечание".
Grid DraftGrid(const PageDraft& draft);

// A swatch colour after "Добавить": red, green and blue each drawn from 0..254.
uint32_t RandomSwatch(std::mt19937& rng);

// How the trend editor opens for a trend: set "-Все-", type by the variable's role, the variable
// selected when the list holds it, the parameters for that role with the trend's attribute selected.
struct TrendEditorStart {
  int type = 0;
  std::vector<int> variables;
  int variable = -1;  // index in `variables`; -1 none
  std::vector<std::string> parameters;
  int parameter = -1;  // index in `parameters`; -1 none
};
TrendEditorStart OpenTrendEditor(const TrendCatalogue& cat, const DraftTrend& t);

// Hands the working copy back to page `draft.page` of the processor: the new page is built and
// loaded from the archive apart, and replaces the page only when all went well (the view flags
// and highlight stay). Throws (std::runtime_error, ArchiveError) with the page unchanged when a
// trend's variable is gone or the archive cannot be read.
void ApplyDraft(TProcessor& proc, const PageDraft& draft);

}  // namespace velmora::views
