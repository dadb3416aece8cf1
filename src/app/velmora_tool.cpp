// velmora-tool: command-line entry of the engine (the only file that includes CLI11).
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "app/tool_commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Velmora Control: check, run and inspect control projects without a screen",
               "velmora-tool"};
  app.require_subcommand(1);
  int exit_code = 0;

  app.add_subcommand("version", "Print the version text")->callback([&] {
    exit_code = velmora::tool::Version(std::cout);
  });

  auto* archive = app.add_subcommand("archive", "Export an archive or look a value up in it");
  archive->require_subcommand(1);
  std::string archive_file, out_file, mask_file, from_text, to_text;
  auto* exporter =
      archive->add_subcommand("export", "Write an archive extract, as the console's export does");
  exporter->add_option("ARCHIVE", archive_file, "Archive file (.arc)")->required();
  exporter->add_option("OUT", out_file, "File to write")->required();
  exporter->add_option("--mask", mask_file, "Mask file: one column-name pattern per line");
  exporter->add_option("--from", from_text, "Period start, \"dd.MM.yyyy H:mm:ss\"");
  exporter->add_option("--to", to_text, "Period end, \"dd.MM.yyyy H:mm:ss\"");
  exporter->callback([&] {
    exit_code =
        velmora::tool::ArchiveExport(archive_file, out_file, mask_file, from_text, to_text, std::cerr);
  });
  std::string date_text, time_text, attr_text;
  auto* query = archive->add_subcommand("query", "Print the archived value of a column at a date and time");
  query->add_option("ARCHIVE", archive_file, "Archive file (.arc)")->required();
  query->add_option("DATE", date_text, "dd.MM.yyyy")->required();
  query->add_option("TIME", time_text, "H:mm:ss")->required();
  query->add_option("ATTR", attr_text, "Column after the processor name, e.g. PV1.ProcValue")->required();
  query->callback([&] {
    exit_code =
        velmora::tool::ArchiveQuery(archive_file, date_text, time_text, attr_text, std::cout, std::cerr);
  });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return exit_code;
}
