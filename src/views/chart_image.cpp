// The message of a chart picture that could not be written.
#include "views/chart_image.h"

namespace velmora::views {

std::string ChartImageNotSaved(const std::string& path, const std::string& reason) {
  return "Изображение не сохранено в файл " + path + ": " + reason;
}

}  // namespace velmora::views
