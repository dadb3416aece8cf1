// Data directory, binding and comparison of the archives of a loaded project; moving them on save-as.
#include "history/project_archives.h"

#include <set>

#include "history/archive_cells.h"
#include "history/archive_file.h"
#include "history/archive_seek.h"
#include "history/archive_takeover.h"
#include "history/archive_writer.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// Throws ArchiveError both when creation fails and when the path exists but is not a directory,
// for example a plain file of that name.
void CreateDirectories(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir))
    throw ArchiveError(dir, "cannot create the data directory " + dir.string() + ": " + ec.message());
}

// File names of the processors' archives, distinct within the application.
std::vector<std::string> FileStems(const TApp& app) {
  // Stems are matched case-insensitively, so "Pump" and "pump" collide; a colliding stem gets "_"
  // and the processor's Order appended, again until it is free, e.g. "Pump" (Order 1) and "pump"
  // (Order 2) give "Pump" and "pump_2". Entry i-1 belongs to processor i.
  std::vector<std::string> stems;
  std::set<std::string> used;
  for (int i = 1; i <= app.ProcN(); ++i) {
    const TProcessor& proc = app.proc(i);
    std::string stem = SafeFileName(proc.name);
    while (!used.insert(LowerUtf8(stem)).second) {
      stem += '_';
      stem += std::to_string(proc.Order);
    }
    stems.push_back(std::move(stem));
  }
  return stems;
}

}  // namespace

std::filesystem::path ProjectDataDir(std::string_view project_file) {
  std::string name = std::filesystem::path(project_file).filename().string();
  // A Windows path keeps its folders after "\"; only the name counts.
  if (const std::size_t slash = name.find_last_of('\\'); slash != std::string::npos) name.erase(0, slash + 1);
  // Cut at the first dot of the name, so "a.b.flt" gives data/a; a name without a dot is kept
  // whole.
  name = name.substr(0, name.find('.'));
  return std::filesystem::path("data") / SafeFileName(name);
}

bool PrepareProjectArchives(TContext&, TApp& app, const std::filesystem::path& data_dir,
                            OperatorPrompt& prompt, TUserLog& log, const TrendsReload& reload_trends) {
  std::error_code ec;
  // Read before creating: a directory this call creates has no files to compare, and a failed
  // check counts as not existing.
  const bool existed = std::filesystem::is_directory(data_dir, ec);
  CreateDirectories(data_dir);
  const std::vector<std::string> stems = FileStems(app);
  for (int i = 1; i <= app.ProcN(); ++i) {
    TProcessor& proc = app.proc(i);
    init(proc.archive, data_dir, proc.name, proc, stems[i - 1]);
    if (existed && std::filesystem::exists(proc.archive.archName, ec)) {
      // On Cancel the earlier processors stay bound and started, but no audit entries are written.
      if (!checkDifferences(proc.archive, proc.archive.archName, prompt)) return false;
    } else {
      rewriteArch(proc.archive);
    }
  }
  log.LogApplicationEvent(log_event::AppLoad, app.name);
  for (int i = 1; i <= app.ProcN(); ++i) {
    TProcessor& proc = app.proc(i);
    if (reload_trends) reload_trends(proc, log);
    log.LogProcessorEvent(log_event::ProcLoad, app.name, proc.name);
  }
  return true;
}

void MoveProjectArchives(TApp& app, const std::filesystem::path& new_data_dir, TUserLog& log,
                         const TrendsReload& reload_trends) {
  CreateDirectories(new_data_dir);
  const std::vector<std::string> stems = FileStems(app);
  for (int i = 1; i <= app.ProcN(); ++i) {
    TProcessor& proc = app.proc(i);
    const std::filesystem::path old_file = proc.archive.archName;
    // The new binding goes into a separate record first, so a copy that throws leaves proc.archive
    // on its old file.
    TProcArchive moved;
    init(moved, new_data_dir, proc.name, proc, stems[i - 1]);
    std::error_code ec;
    const bool has_old = !old_file.empty() && std::filesystem::exists(old_file, ec);
    // Keeps a file from being copied onto itself when the new directory resolves to the old one.
    const bool same = has_old && std::filesystem::equivalent(old_file, moved.archName, ec);
    if (has_old && !same) CopyArchiveFile(old_file, moved.archName);
    proc.archive.archName = moved.archName;
    proc.archive.procName = moved.procName;
    proc.archive.p = &proc;
    proc.archive.inited = true;
    // The cached header, layout, size and row order belong to the old file and are dropped, so the
    // next read takes them from the new one.
    proc.archive.header.clear();
    proc.archive.layout.clear();
    proc.archive.knownSize = -1;
    ForgetRowOrder(proc.archive);
    if (!has_old) rewriteArch(proc.archive);
    if (reload_trends) reload_trends(proc, log);
  }
}

}  // namespace velmora
