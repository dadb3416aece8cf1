// Opening and saving project files: the loading procedure, saving, saving under a new name, data directories.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/station.h"
#include "model/project_file.h"
#include "trends/trends_file_hooks.h"

namespace velmora {

// The message of a file that is not a project file.
inline constexpr std::string_view kWrongFileType = "Выбран неверный тип файла!";

// Whether the file's name (its folders aside), from its first "." to the end and in lower case, is ".flt".
bool IsProjectFileName(const std::filesystem::path& file);

// The data directory's name for a project file: its name up to the first "." (all of it without one),
// made safe as one folder name.
std::string DataDirName(const std::filesystem::path& file);

// work_dir/data/DataDirName(file).
std::filesystem::path DataDirectory(const std::filesystem::path& file, const std::filesystem::path& work_dir);

// The file a save under a new name writes: the chosen name with ".flt" appended unless it ends in ".flt".
std::filesystem::path SaveAsName(const std::filesystem::path& chosen);

// A processor period of ProcPeriod minutes in one-second ticks: 60 x minutes rounded to the nearest
// integer, halves to the even one, kept within 1 .. 2^31-1.
int32_t PeriodSteps(double minutes);

struct ProjectFileOptions {
  std::filesystem::path workDir = ".";         // the folder that holds "data"
  ProjectFileHooks hooks = TrendsFileHooks();  // the trends section
};

// Opens a project file as a new application, which becomes the current one. Everything in it is
// Inactive; it is initialised, processor 1 is reset to its initial values, its archives are prepared,
// AppLoad and ProcLoad are logged and every processor's period steps and countdown are set from
// ProcPeriod. Returns its number, or 0 when the archive step gave it up.
// Throws ProjectFileError (a wrong file type with kWrongFileType as message, 20 applications open, a
// read error); the context is then as it was before.
int LoadApplication(Station& st, const std::filesystem::path& file, const ProjectFileOptions& opts = {});

// Saves application n to its file path and logs AppSave. Throws ProjectFileError when it has no path
// yet or the file cannot be written; the old file then stays as it was.
void SaveApplication(Station& st, int n, const ProjectFileOptions& opts = {});

// Saves application n under SaveAsName(chosen), which becomes its file path; when that moves its data
// directory, the archives move too. Logs AppSave and returns the path written.
std::filesystem::path SaveApplicationAs(Station& st, int n, const std::filesystem::path& chosen,
                                        const ProjectFileOptions& opts = {});

}  // namespace velmora
