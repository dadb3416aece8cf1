// Archive steps of opening and saving a project. For now they only name each processor's archive file.
#include "history/project_archives.h"

#include "model/text_codec.h"

namespace velmora {
namespace {

// data_dir/<processor name>.arc, the name made safe as a file name.
void NameArchives(TApp& app, const std::filesystem::path& data_dir) {
  for (TProcessor& proc : app.processors)
    proc.archive.archName = (data_dir / (SafeFileName(proc.name) + ".arc")).string();
}

}  // namespace

bool PrepareProjectArchives(ProjectArchivePorts&, TApp& app, const std::filesystem::path& data_dir) {
  NameArchives(app, data_dir);
  return true;
}

void MoveProjectArchives(ProjectArchivePorts&, TApp& app, const std::filesystem::path& new_data_dir) {
  NameArchives(app, new_data_dir);
}

}  // namespace velmora
