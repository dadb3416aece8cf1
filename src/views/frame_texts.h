// The fixed texts of the main window's frame: captions, top bar, stage indicators, status bar, start page.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::views {

inline constexpr std::string_view kWindowCaption = "Velmora Control";
inline constexpr std::string_view kAppManagerButton = "Менеджер приложений";
inline constexpr std::string_view kColourModeCaption = "Цветной режим";
inline constexpr std::string_view kTreeHeader = "Структура";
inline constexpr std::string_view kPagesHeader = "Параметры";
inline constexpr std::string_view kEmergencyStopButton = "Аварийная остановка";
inline constexpr std::string_view kStatusBarText = "Двойной щелчок по таблице открывает свойства выделенного элемента";
inline constexpr std::string_view kAboutMenu = "О программе";
inline constexpr std::string_view kRefreshError = "Ошибка обновления параметров!";

// The five stage indicators of the top bar: caption and hint, all hidden.
struct StageIndicator {
  std::string_view caption;
  std::string_view hint;
};
inline constexpr std::array<StageIndicator, 5> kStageIndicators{{
    {"Ч", "Чтение по OPC"},
    {"В", "Определение статусов"},
    {"Р", "Расчет "},
    {"KPI", "Вычисление KPI"},
    {"З", "Запись по opc"},
}};

// The start page: a title line in Russian and one in English, "Velmora Control ver. " + the version
// text, and a rule of 54 underscores.
std::string StartPageText();
// The start page with a last line telling how many lines the message list holds:
// "Строк в списке сообщений: N (вкладка «Сообщения» внизу окна)".
std::string StartPageText(std::size_t message_lines);

// The about box: title lines and "version: " + the version text.
std::string AboutText();

}  // namespace velmora::views
