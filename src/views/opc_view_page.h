// The OPC view (`OPCview`): a processor's OPC servers and its links with their last values.
#pragma once

#include "model/application_record.h"
#include "views/snapshot.h"

namespace velmora::views {

enum OPCViewGrid : int { kServerGrid = 0, kLinkGrid = 1 };

// Title: the processor's name. The server list "Название источника", "Сервер" (alias and name of
// each server entry) and the link list "Переменная", "Источник", "Тэг", "Направление", "Значение":
// the variable's name "." attribute (cut to 61 characters); for a link from another processor its
// name (the last processor of `app` with that Order), the source variable's name "." attribute and
// "Чтение из переменной"; for a tag link the server's alias, the tag and "Чтение из тэга" or "Запись
// в тэг"; the value last written (to a tag) or read.
PageSnapshot BuildOPCViewPage(const TApp& app, const TProcessor& proc);

}  // namespace velmora::views
