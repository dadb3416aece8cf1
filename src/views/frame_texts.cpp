// The start page and the about box texts.
#include "views/frame_texts.h"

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
  text.append(54, '_');
  return text;
}

std::string AboutText() {
  std::string text;
  text.append(kTitleRu).append("\n").append(kTitleEn).append("\n");
  text.append("version: ").append(VersionText());
  return text;
}

}  // namespace velmora::views
