// The texts of a chart's picture: the chart menu's entries, the save dialog and a failed write.
#pragma once

#include <string>
#include <string_view>

namespace velmora::views {

inline constexpr std::string_view kSaveChartImageMenu = "Сохранить изображение…";
inline constexpr std::string_view kCopyChartImageMenu = "Копировать изображение";
inline constexpr std::string_view kSaveChartImageCaption = "Сохранить изображение";
inline constexpr std::string_view kChartImageFilter = "Изображение PNG (*.png)";

// The message of a picture not written: the file and the reason.
std::string ChartImageNotSaved(const std::string& path, const std::string& reason);

}  // namespace velmora::views
