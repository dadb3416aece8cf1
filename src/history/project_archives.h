// Archive steps of opening and saving a project: the data directory and each processor's archive file.
#pragma once

#include <filesystem>

#include "history/unitUserLog.h"
#include "model/ports.h"
#include "model/u1app.h"

namespace velmora {

// What the archive steps may use: the operator's answers, messages and the audit log.
struct ProjectArchivePorts {
  const Clock& clock;
  Notifier& notifier;
  OperatorPrompt& prompt;
  TUserLog& log;
};

// Opening a project, after the application is read, initialised and set Inactive: prepares the data
// directory and every processor's archive in it (an existing archive is compared with its processor)
// and loads the trend pages from the archives. Returns false when the application is to be given up
// (the operator declined an archive); the caller then removes it.
bool PrepareProjectArchives(ProjectArchivePorts& ports, TApp& app, const std::filesystem::path& data_dir);

// Saving under a new name whose data directory differs: copies every processor's archive into
// new_data_dir, attaches it there and reloads the processor's trend pages from it.
void MoveProjectArchives(ProjectArchivePorts& ports, TApp& app, const std::filesystem::path& new_data_dir);

}  // namespace velmora
