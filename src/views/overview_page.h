// The applications overview page: how many applications are loaded and one row per application.
#pragma once

#include "model/application_record.h"
#include "views/snapshot.h"

namespace velmora::views {

// "Загружено приложений: N" and the grid "Имя", "Описание", "Статус", "Активный режим",
// "Запрашиваемый режим" (150, 450, 150, 150, 150); in colour mode a row is painted by its ActMode.
PageSnapshot BuildAppOverview(const TContext& ctx, bool colour_mode);

}  // namespace velmora::views
