// The console's "Загрузить приложение", "Сохранить приложение" and "Сохранить приложение как" as the
// engine thread runs them inside Station::Run, which records a failure in the audit log and tells
// the operator, as it does for every command; the loaded state stays as it was.
#pragma once

#include <filesystem>

#include "views/roles.h"

namespace velmora {
class Station;
}

namespace velmora::views {

// Opens `file` as a new application, which becomes the current one. Nothing happens when the role
// may not load applications or every application place is taken. Throws when the file cannot be
// loaded.
void LoadProjectOn(Station& st, const std::filesystem::path& file, Role role);
// Saves the current application to its file, or under `chosen`; nothing without a current
// application or when the role may not save. Throws when the file cannot be written.
void SaveProjectOn(Station& st, Role role);
void SaveProjectAsOn(Station& st, const std::filesystem::path& chosen, Role role);

}  // namespace velmora::views
