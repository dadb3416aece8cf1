// The attribute catalogue's rows, lookups and role filters.
#include "model/catalogue.h"

#include <string>
#include <unordered_map>

#include "model/coded_values.h"

namespace velmora {
namespace {

// clang-format off
constexpr std::array<CatalogueRow, kCatalogueRows> kRows{{
    {"name", "Имя переменной", "Var", "s", 'a', 6},  // 1
    {"unitstr", "Ед.изм.", "", "s", 'a', 6},  // 2
    {"comment", "Комментарий", "", "s", 'a', 6},  // 3
    {"Order", "", "0", "i", 'h', 6},  // 4
    {"io", "Тип переменной", "B", "c", 'a', 6},  // 5
    {"role", "Роль в системе", "None", "c", 'a', 6},  // 6
    {"EventType", "Событие", "0", "i", 'r', 4},  // 7
    {"value", "Значение параметра", "0", "r", 'h', 6},  // 8
    {"ValueStatus", "Статус переменной", "Zero", "c", 'r', 6},  // 9
    {"ProcValue", "Измеренное значение", "0", "r", 'a', 6},  // 10
    {"CalcValue", "Рассчитанное значение", "0", "r", 'r', 3},  // 11
    {"CorrValue", "Скорректированное значение", "0", "r", 'r', 1},  // 12
    {"OldValue", "Предыдущее значение", "0", "r", 'r', 6},  // 13
    {"SSvalue", "Установившееся значение", "0", "r", 'r', 3},  // 14
    {"SV", "Задание (уставка)", "0", "r", 'a', 1},  // 15
    {"FV", "Промежуточное значение", "0", "r", 'h', 1},  // 16
    {"EV", "Ошибка регулирования", "0", "r", 'r', 1},  // 17
    {"LimitMin", "Мин. предел", "-1000", "r", 'a', 3},  // 18
    {"LimitMax", "Макс. предел", "1000", "r", 'a', 3},  // 19
    {"limited", "Исп-ть ограничения", "true", "b", 'a', 3},  // 20
    {"TrendMin", "Минимум для трендов", "0", "h", 'a', 6},  // 21
    {"TrendMax", "Максимум для трендов", "100", "h", 'a', 6},  // 22
    {"ControlMin", "Верхний предел для управления", "-1000", "r", 'a', 3},  // 23
    {"ControlMax", "Нижний предел для управления", "1000", "r", 'a', 3},  // 24
    {"ValidHL", "Верхнее ограничение измеренного значения", "1000", "r", 'a', 4},  // 25
    {"ValidLL", "Нижнее ограничение измеренного значения", "-1000", "r", 'a', 4},  // 26
    {"move", "Приращение (для MV)", "0", "r", 'r', 0},  // 27
    {"MaxMoveUp", "Макс. приращение вверх(для MV)", "100", "r", 'a', 0},  // 28
    {"MaxMoveDown", "Макс. приращение вниз(для MV)", "100", "r", 'a', 0},  // 29
    {"MinMove", "Мин. приращение(для MV)", "0", "r", 'a', 0},  // 30
    {"MoveControl", "Контролировать приращения(для MV)", "false", "b", 'a', 0},  // 31
    {"timeLimit", "Время для определения активности", "10000", "r", 'a', 6},  // 32
    {"timeLimitLeft", "Оставшееся время", "10000", "r", 'r', 6},  // 33
    {"predictionValue", "Прогноз на следующий шаг", "0", "r", 'h', 1},  // 34
    {"predictionError", "Ошибка прогноза", "0", "r", 'r', 1},  // 35
    {"predictionRaw", "Калиброванное прогнозное значение", "0", "r", 'r', 1},  // 36
    {"innovation", "Смещение для прогноза", "0", "r", 'r', 1},  // 37
    {"predictionControl", "Исп-ть прогноз", "false", "b", 'h', 1},  // 38
    {"CalibrationMaxLimit", "Предел, при котором происходит калибровка", "100", "r", 'a', 1},  // 39
    {"Kalman", "Коэффициент фильтра Калмана", "0.2", "r", 'r', 1},  // 40
    {"CalibrationStatus", "Статус калибровки", "2", "c", 'a', 1},  // 41
    {"calibrationHiLimitAction", "Clamp при первышении", "true", "b", 'r', 1},  // 42
    {"calibrationLoLimitAction", "Clamp при снижении", "true", "b", 'r', 1},  // 43
    {"calibrationHiLimit", "величина Clamp при первышении", "0.01", "r", 'a', 1},  // 44
    {"calibrationLoLimit", "величина Clamp при снижении", "0.01", "r", 'a', 1},  // 45
    {"maxInnovationSize", "максимальное значение смещения", "100", "r", 'a', 1},  // 46
    {"average", "Скользящее среднее", "0", "r", 'r', 1},  // 47
    {"averageTime", "Диапазон скольжения", "10", "r", 'a', 1},  // 48
    {"AlarmH", "Выход за верхнюю уставку", "false", "b", 'r', 4},  // 49
    {"AlarmL", "Выход за нижнюю уставку", "false", "b", 'r', 4},  // 50
    {"ActMode", "Режим переменной (действующий)", "Active", "c", 'r', 6},  // 51
    {"ReqMode", "Режим переменной (запрос на изменение)", "Active", "c", 'a', 6},  // 52
    {"priority", "Приоритет при управлении (для MV)", "1", "r", 'a', 0},  // 53
    {"priorityCV", "Приоритет контролируемой переменной (для CV)", "1", "r", 'a', 1},  // 54
    {"xfactor", "X-фактор", "1", "r", 'a', 1},  // 55
    {"tr", "Bремя регулирования, прогноз вывода на установившееся значение", "0", "r", 'r', 1},  // 56
    {"deviationHi", "Максимальное допустимое изменение", "100", "r", 'a', 3},  // 57
    {"deviationLow", "Минимальное необходимое изменение", "0", "r", 'a', 3},  // 58
    {"validateTime", "Время ожидания возврата", "10", "r", 'a', 1},  // 59
    {"LabMode", "Режим обновления для лабораторных данных", "false", "b", 'a', 1},  // 60
    {"LabPeriod", "Период обновления для лабораторных данных", "10000", "r", 'a', 1},  // 61
    {"LabLeft", "Осталось до нового обновления", "10000", "r", 'r', 1},  // 62
    {"LabLastValue", "Последнее принятое лабораторное значение", "0", "r", 'a', 1},  // 63
    {"LabTime", "Дата и время последнего обновления", "01.01.2022 00:00:01", "r", 'a', 1},  // 64
    {"AverageControl", "Расчет скользящего среднего", "false", "b", 'h', 1},  // 65
    {"HLcontrol", "Контроль уст-ки по верхнему пределу", "false", "b", 'a', 6},  // 66
    {"LLcontrol", "Контроль уст-ки по нижнему пределу", "false", "b", 'a', 6},  // 67
    {"LimitStatus", "Статус работы тега по ограничениям", "Normal", "c", 'r', 6},  // 68
    {"Trajectory", "Прогнозируемая траетория выхода MV и CV на заданный период", "", "ar", 'h', 3},  // 69
    {"WDStatus", "Состояние MV для сторожевого устройства", "Fail", "c", 'h', 0},  // 70
    {"HealthStatus", "Состояние работоспособности тега", "false", "b", 'r', 6},  // 71
    {"MVOutput", "Выходное значение управления из системы", "0", "r", 'h', 0},  // 72
    {"OutputError", "Предел значения разницы управления из СУУТП и РСУ", "0", "r", 'a', 0},  // 73
    {"OutputErrorAction", "Действие при превышения разницы управления в РСУ и СУУТП", "Ignore", "c", 'a', 0},  // 74
    {"varStatus", "Состояние переменных после проверки", "off", "c", 'r', 6},  // 75
    {"TimeFilter", "Постоянная времени фильтра для входного измерения (мин)", "0", "i", 'a', 4},  // 76
    {"LabHiLimit", "Максимальное допустимое значение лабораторного анализа", "1000", "r", 'a', 1},  // 77
    {"LabLoLimit", "Минимальное допустимое значение лабораторного анализа", "-1000", "r", 'a', 1},  // 78
    {"LabValue", "Значение лабораторного анализа", "0", "r", 'a', 1},  // 79
    {"LabUpdateStatus", "Режим обновления лабораторных данных:", "None", "c", 'r', 1},  // 80
    {"CalibrationControl", "Флаг для отключения калибровки (игнорирование)", "True", "b", 'h', 1},  // 81
    {"RemoteLocalStatus", "Состояние \"удаленная/локальная\" для АКТИВНОЙ MV ", "True", "b", 'a', 0},  // 82
    {"LabValidationStatus", "Флаг указывает на неправильные значения для обновления лабораторных данных", "Ok", "c", 'r', 1},  // 83
    {"LabUpdateRequest", "Флаг запроса на обновление лабораторных данных", "None", "c", 'a', 1},  // 84
    {"FlagLimitDev", "Флаг выхода отклонения переменной за пределы", "false", "b", 'r', 1},  // 85
    {"LabUpdateTime", "Время последнего принятого значения лабораторного анализа для ВА", "0", "s", 'r', 1},  // 86
    {"OldCorrValue", "Предыдущее скорректированное значение", "0", "r", 'r', 1},  // 87
    {"ProcAverage", "Предыдущее измеренное ср. значение", "0", "r", 'r', 1},  // 88
    {"CalcAverage", "Среднее рассчитанное ср. значение", "0", "r", 'r', 1},  // 89
    {"CorrAverage", "Среднее скорректированное ср. значение", "0", "r", 'r', 1},  // 90
    {"OldProcAverage", "Предыдущее измеренное среднее", "0", "r", 'r', 1},  // 91
    {"OldCalcAverage", "Предыдущее рассчитанное среднее", "0", "r", 'r', 1},  // 92
    {"OldCorrAverage", "Предыдущее скорректированное среднее", "0", "r", 'r', 1},  // 93
    {"SSdetected", "Идентифицирован установившийся режим", "0", "b", 'r', 1},  // 94
    {"InitValue", "Начальное знечение", "0", "r", 'h', 6},  // 95
    {"OptimizationDirect", "Условие оптимизации", "0", "i", 'a', 1},  // 96
    {"Penalty", "Штраф за превышение пределов(для CV)", "10", "r", 'a', 1},  // 97
    {"WDAction", "Действие в случае неисправности контура управления MV", "ShedMV", "c", 'a', 0},  // 98
}};
// clang-format on

// Lower-case key to row index.
const std::unordered_map<std::string, int>& RowIndex() {
  // The map is built once, by the lambda on the first call, and reused for every later lookup; C++
  // runs the initialization of a function-local static only once, even when two threads make the
  // first call together.
  static const std::unordered_map<std::string, int> index = [] {
    std::unordered_map<std::string, int> map;
    // Stores the zero-based array position, so index 0 is row 1 ("name") and index 97 is row 98
    // ("WDAction"); CatalogueRowNumber adds the one back.
    for (int i = 0; i < kCatalogueRows; ++i) {
      // Key is a string_view into a literal, so it is copied into a std::string that the lowering
      // loop can modify and the map can own.
      std::string key(kRows[i].Key);
      // Only ASCII 'A' to 'Z' are lowered; other bytes stay as they are. CatalogueRowNumber lowers
      // its argument the same way, and both sides must stay in step or mixed-case keys such as
      // "LimitMin" stop being found.
      for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      // emplace does not overwrite: if two keys lowered to the same text, the earlier row would
      // keep the entry and the later one could not be reached by key.
      map.emplace(std::move(key), i);
    }
    return map;
  }();
  return index;
}

}  // namespace

// Returns the table itself, whose order is the row numbering, so reordering kRows changes every
// number that CatalogueRowNumber returns and CatalogueRowAt accepts.
const std::array<CatalogueRow, kCatalogueRows>& Catalogue() { return kRows; }

const CatalogueRow* CatalogueRowAt(int number) {
  // Numbers are one-based: 1 gives kRows[0] and 98 gives kRows[97]. Zero, negatives and 99 or more
  // give nullptr, which is how the 0 that CatalogueRowNumber returns for an unknown key becomes a
  // null row.
  if (number < 1 || number > kCatalogueRows) return nullptr;
  return &kRows[number - 1];
}

int CatalogueRowNumber(std::string_view key) {
  // The view is copied so it can be lowered in place before the lookup.
  std::string lower(key);
  // Uses the same ASCII-only lowering as RowIndex; for example "LIMITMIN" and "limitMin" both
  // become "limitmin".
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Fetching the map here means the first key lookup also pays the cost of building it.
  const auto& index = RowIndex();
  const auto it = index.find(lower);
  // Turns the stored position back into a row number: "limitmin" is stored at 17 and returns 18. A
  // key not in the map returns 0, which is never a valid number.
  return it == index.end() ? 0 : it->second + 1;
}

// Goes through the number rather than the map so that an unknown key reuses the range check in
// CatalogueRowAt: 0 fails number < 1 and gives nullptr.
const CatalogueRow* FindCatalogueRow(std::string_view key) { return CatalogueRowAt(CatalogueRowNumber(key)); }

// Each role admits its own single class, the pair classes that include it, and class 6. For
// example, row 15 "SV" has class 1, so a CV admits it while an MV or a DV does not.
bool RoleAdmitsClass(uint8_t role, int roleClass) {
  switch (role) {
    case kCV:
      return roleClass == 1 || roleClass == 3 || roleClass == 4 || roleClass == 6;
    // Class 0 is MV alone, so rows such as "move" (class 0) pass for an MV but not for a CV.
    case kMV:
      return roleClass == 0 || roleClass == 3 || roleClass == 5 || roleClass == 6;
    // No row in kRows carries class 2 or class 5, so in practice a DV admits only the class 4 and
    // class 6 rows.
    case kDV:
      return roleClass == 2 || roleClass == 4 || roleClass == 5 || roleClass == 6;
    // kPOV (0) and any value outside the four role codes land here, so only class 6 rows such as
    // "name" or "ValueStatus" are admitted.
    default:
      return roleClass == 6;
  }
}

// Hidden rows ('h') are never shown, whatever their class. Row 8 "value" has class 6 but access
// 'h', so no role's panel lists it.
bool PanelShowsRow(const CatalogueRow& row, uint8_t role) {
  return (row.Access == 'a' || row.Access == 'r') && RoleAdmitsClass(role, row.RoleClass);
}

bool TrendOffersRow(const CatalogueRow& row, uint8_t role) {
  // The type is compared as a whole string. Types "ar", "b" and "s", and the "h" type of
  // "TrendMin" and "TrendMax", are rejected before access or role is looked at.
  if (row.Type != "r" && row.Type != "i" && row.Type != "c") return false;
  // Uses the same access rule as PanelShowsRow, so a hidden row is never offered even when its
  // type fits.
  if (row.Access != 'a' && row.Access != 'r') return false;
  // A POV skips the class test here, whereas in PanelShowsRow it admits only class 6. So "move"
  // (type "r", access 'r', class 0) is offered for a POV's trend but not for a CV's.
  return role == kPOV || RoleAdmitsClass(role, row.RoleClass);
}

}  // namespace velmora
