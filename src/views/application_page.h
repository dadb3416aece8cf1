// The application page: its header boxes and one row per processor.
#pragma once

#include "model/application_record.h"
#include "views/snapshot.h"

namespace velmora::views {

// Header "Имя приложения", "Состояние", "Активный режим", "Запрашиваемый режим"; grid "Имя",
// "Описание", "Статус", "Активный режим", "Запрашиваемый режим", "KPI", "Inital Req" (150, 450, then
// 80), the last column "--"; in colour mode a row is painted by the processor's ActMode.
PageSnapshot BuildApplicationPage(const TApp& app, bool colour_mode);

}  // namespace velmora::views
