// velmora-tool: command-line entry of the engine (the only file that includes CLI11).
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "app/tool_commands.h"
#include "engine/process_memory.h"

int main(int argc, char** argv) {
  velmora::KeepFreedMemoryForReuse();
  CLI::App app{"Velmora Control: check, run and inspect control projects without a screen", "velmora-tool"};
  app.require_subcommand(1);
  int exit_code = 0;

  app.add_subcommand("version", "Print the version text")->callback([&] {
    exit_code = velmora::tool::Version(std::cout);
  });

  std::string expression;
  auto* eval = app.add_subcommand("eval", "Evaluate an expression and print its value");
  eval->add_option("TEXT", expression, "The expression, e.g. \"(2+3)*4\"")->required();
  eval->callback([&] { exit_code = velmora::tool::Eval(expression, std::cout, std::cerr); });

  std::string check_file;
  auto* check = app.add_subcommand("check", "Read a project file and list its processors with their counts");
  check->add_option("FILE", check_file, "Project file (.flt)")->required();
  check->callback([&] { exit_code = velmora::tool::Check(check_file, std::cout, std::cerr); });

  std::string roundtrip_in, roundtrip_out;
  auto* roundtrip = app.add_subcommand("roundtrip", "Read a project file and write it again with the writer");
  roundtrip->add_option("IN", roundtrip_in, "Project file to read (.flt)")->required();
  roundtrip->add_option("OUT", roundtrip_out, "File to write")->required();
  roundtrip->callback([&] { exit_code = velmora::tool::Roundtrip(roundtrip_in, roundtrip_out, std::cerr); });

  velmora::tool::RunArgs run_args;
  auto* run = app.add_subcommand("run", "Run a project without a screen, printing each processor cycle");
  run->add_option("FILE", run_args.project, "Project file (.flt)")->required();
  run->add_option("--ticks", run_args.ticks, "Number of one-second ticks (default: until Ctrl-C)");
  run->add_flag("--fast", run_args.fast, "Run ticks back to back with a clock advancing one second per tick");
  run->add_flag("--activate", run_args.activate, "Bring every element into service as the rules allow");
  run->add_flag("--trace", run_args.trace, "Print the debug trace (what failed, OPC reads and writes) on stderr");
  run->add_option("--workdir", run_args.workDir,
                  "Folder of the data directory and the audit log (default .)");
  run->add_option("--optlog", run_args.optLog, "Write the optimiser's run log to this file");
  run->add_option("--archive", run_args.archive,
                  "Answer when an existing archive differs: keep, new or cancel")
      ->check(CLI::IsMember({"keep", "new", "cancel"}));
  run->add_option("--refresh-at", run_args.refreshAt,
                  "At tick N, request an OPC refresh of every processor and, with --activate, ask again "
                  "for every element out of service (repeatable)")
      ->check(CLI::PositiveNumber);
  run->callback([&] { exit_code = velmora::tool::Run(run_args, std::cout, std::cerr); });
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

  std::string table_file;
  auto* table = app.add_subcommand("table", "Print a table file (.xls, .xlsx, .txt) as the import window shows it");
  table->add_option("FILE", table_file, "Table file")->required();
  table->callback([&] { exit_code = velmora::tool::Table(table_file, std::cout, std::cerr); });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return exit_code;
}
