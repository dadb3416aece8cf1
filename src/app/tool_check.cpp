// velmora-tool check and roundtrip: read a project file with the reader alone, list it or write it back.
#include <exception>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "app/tool_commands.h"
#include "engine/project_loading.h"
#include "model/project_file.h"

namespace velmora::tool {
namespace {

// Reads the project as check does (no archives, no data directory, no audit log); prints the error
// and gives nullptr when it cannot, or prints the file's oddities as warnings when it can.
std::unique_ptr<TApp> ReadForTool(const std::string& file, std::ostream& err) {
  if (const std::string refusal = ProjectFileRefusal(file); !refusal.empty()) {
    err << refusal << '\n';
    return nullptr;
  }
  try {
    std::vector<ProjectFileWarning> warnings;
    auto app = ReadProjectFile(file, TrendsFileHooks(), &warnings);
    for (const ProjectFileWarning& w : warnings) err << w.Text() << '\n';
    return app;
  } catch (const ProjectFileError& e) {
    err << e.what() << '\n';
  } catch (const std::exception& e) {
    err << file << ": " << e.what() << '\n';
  }
  return nullptr;
}

}  // namespace

std::string ProjectFileRefusal(const std::string& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return file + " is a directory; give a project file (.flt)";
  if (!IsProjectFileName(file)) return file + ": project files end in .flt";
  return {};
}

int Check(const std::string& file, std::ostream& out, std::ostream& err) {
  const auto app = ReadForTool(file, err);
  if (!app) return 1;
  for (const TProcessor& p : app->processors)
    out << app->name << '/' << p.name << '\t' << p.PVN() << '\t' << p.VSN() << '\t' << p.EFN() << '\t'
        << p.TunN() << '\t' << p.LinkN() << '\t' << p.WDNum() << '\t' << p.ServerN() << '\n';
  return 0;
}

int Roundtrip(const std::string& in_file, const std::string& out_file, std::ostream& err) {
  const auto app = ReadForTool(in_file, err);
  if (!app) return 1;
  try {
    WriteProjectFile(*app, out_file, TrendsFileHooks());
  } catch (const ProjectFileError& e) {
    err << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace velmora::tool
