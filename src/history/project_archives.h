// The archive steps of loading a project and of saving it under a new name.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "history/audit_log.h"
#include "model/application_record.h"
#include "model/ports.h"

namespace velmora {

// The data directory of a project file: "data" / N under the working directory, where N is the
// file's name (without folders) up to its first ".", made safe as a folder name
// ("C:/x/Unit2.flt" and "Unit2.flt" give data/Unit2).
std::filesystem::path ProjectDataDir(std::string_view project_file);

// Reloads one processor's trend pages from its archive once the archive is in place. The trends
// library gives it (ReloadProcessorTrends in trends/project_trends.h); the archive steps take it as a
// parameter because the history library sits below the trends library.
using TrendsReload = std::function<void(TProcessor&, TUserLog&)>;

// Loading, after the file path is stored: creates data_dir (and "data"); binds every processor's
// archive there (a name another processor of the application already uses for its file gets
// "_" and the processor's Order added). When the directory is new, or a processor's file does not
// exist, the file is started with its header. An existing file is compared with its processor
// through prompt (keep / create new / cancel); Cancel stops here and gives false: the caller gives
// up the application. When every processor passed: the audit entry of the loaded application, then
// per processor its trends reloaded and the audit entry of the loaded processor; gives true.
// File errors raise ArchiveError.
bool PrepareProjectArchives(TContext& ctx, TApp& app, const std::filesystem::path& data_dir,
                            OperatorPrompt& prompt, TUserLog& log, const TrendsReload& reload_trends);

// Saving under a new name: creates new_data_dir; for each processor binds its archive there under
// its current name, copies the old file to it (replacing a file there; a processor without a file
// gets a new one with its header) and reloads its trends. File errors raise ArchiveError; a
// processor whose copy failed stays bound to its old file.
void MoveProjectArchives(TApp& app, const std::filesystem::path& new_data_dir, TUserLog& log,
                         const TrendsReload& reload_trends);

}  // namespace velmora
