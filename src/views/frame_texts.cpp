// The start page (with the message list's line count) and the about box texts.
#include "views/frame_texts.h"

#include <string>

#include "model/version.h"

namespace velmora::views {
namespace {

constexpr std::string_view kTitleRu =
    "Велмора Контроль — станция усовершенствованного управления технологическими процессами";
constexpr std::string_view kTitleEn = "Velmora Control — advanced process control station";

}  // namespace

std::string StartPageText() {
  std::string text;
  text.append(kTitleRu).append("\n").append(kTitleEn).append("\n");
  text.append("Velmora Control ver. ").append(VersionText()).append("\n");
  // The rule line ends without a newline, so the counted variant begins its own line with "\n".
  text.append(54, '_');
  return text;
}

std::string StartPageText(std::size_t message_lines) {
  std::string text = StartPageText();
  // For example, 12 lines give "Строк в списке сообщений: 12 (вкладка «Сообщения» внизу окна)".
  text.append("\nСтрок в списке сообщений: ")
      .append(std::to_string(message_lines))
      .append(" (вкладка «Сообщения» внизу окна)");
  return text;
}

std::string AboutText() {
  std::string text;
  text.append(kTitleRu).append("\n").append(kTitleEn).append("\n");
  // Unlike the start page, there is no rule and the version carries the "version: " prefix.
  text.append("version: ").append(VersionText());
  return text;
}

}  // namespace velmora::views
