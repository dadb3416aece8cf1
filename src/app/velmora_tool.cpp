// velmora-tool: command-line entry of the engine (the only file that includes CLI11).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/tool_commands.h"
#include "engine/process_memory.h"
#include "io/station_settings_file.h"

namespace {

// A whole number of at least `least`, with a message that says so instead of a range of limits.
CLI::Validator AtLeast(long long least) {
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        // The text is accepted only when from_chars reads all of it and the number reaches
        // `least`. With least 0, "12x" stops at "x" and is refused, "-1" parses but is too small,
        // and a number too big for long long fails with an error code.
        long long n = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        // An empty string is CLI11's way of saying the value passed.
        if (r.ec == std::errc{} && r.ptr == text.data() + text.size() && n >= least) return {};
        return "must be " + std::to_string(least) + " or more, not " + text;
      },
      "N>=" + std::to_string(least));
}

// Letters to change, add or drop to turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // Only one row of the distance table is kept. After step i, row[j] holds the distance from the
  // first i letters of a to the first j letters of b, and it starts as j insertions.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` holds the previous row's value at j-1, which the update of row[j-1] has already
    // overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      // These are the three ways in: drop a letter, add a letter, or change one (free when the
      // letters match). For "chek" and "check" the result is 1, one added "c".
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// "unknown command X", with the nearest command when one is close, or empty when X is a command.
std::string UnknownCommand(const CLI::App& app, const std::string& word) {
  std::string nearest;
  // Starting at 3 means only names one or two letters off are suggested. A different name can
  // never be 0 off, because an exact match returns first.
  std::size_t best = 3;  // at most two letters off
  // The always-true filter lists every registered subcommand, not only those already parsed.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == word) return {};
    // The comparison is strict, so on a tie the first command found is kept. "chek" gives "did you
    // mean check?"; "xyz" against "run" is 3 off and gets no suggestion.
    if (const std::size_t d = EditDistance(word, sub->get_name()); d < best) {
      best = d;
      nearest = sub->get_name();
    }
  }
  std::string text = "unknown command " + word;
  if (!nearest.empty()) text += "; did you mean " + nearest + "?";
  return text;
}

// A mistake on the command line: the message and the usage of the command it was in (`prefix`:
// the commands around it), exit code 2.
int Refuse(const CLI::App& where, const std::string& prefix, const std::string& message) {
  // The message, a blank line, then that command's usage, with `prefix` naming the commands above
  // it.
  std::cerr << "velmora-tool: " << message << "\n\n" << where.help(prefix);
  return 2;
}

// The same, in the innermost command the parser had reached.
int Refuse(const CLI::App& app, const std::string& message) {
  const CLI::App* where = &app;
  std::string prefix;
  // Without a filter, get_subcommands gives the commands parsed so far, and the first is followed
  // down. For a mistake in "archive export", `where` ends at export and the prefix is
  // "velmora-tool archive".
  while (!where->get_subcommands().empty()) {
    prefix += (prefix.empty() ? "" : " ") + where->get_name();
    where = where->get_subcommands().front();
  }
  return Refuse(*where, prefix, message);
}

// Checks the command words before the parser does, which would only say that a command is
// required: an unknown word is named, with the nearest command. Returns the exit code when the
// command line is refused.
std::optional<int> RefuseUnknownWords(const CLI::App& app, int argc, char** argv) {
  // A first word that looks like an option, other than -h and --help, is refused here as an
  // unknown option. Any other option is left to the parser.
  if (argc > 1 && argv[1][0] == '-' && std::string(argv[1]) != "-h" && std::string(argv[1]) != "--help")
    return Refuse(app, "", std::string("unknown option ") + argv[1]);
  const CLI::App* at = &app;
  std::string prefix;
  // The walk stops at the first word that starts with "-", leaving options to the parser.
  for (int i = 1; i < argc && argv[i][0] != '-'; ++i) {
    // A command without subcommands takes its remaining words as its own values, such as check's
    // FILE, so they are not treated as command names.
    if (at->get_subcommands([](const CLI::App*) { return true; }).empty()) break;
    // The word is refused with the usage of the level it was typed at, so "archive exprt" shows
    // archive's usage.
    if (const std::string unknown = UnknownCommand(*at, argv[i]); !unknown.empty())
      return Refuse(*at, prefix, unknown);
    prefix += (prefix.empty() ? "" : " ") + at->get_name();
    // This is reached only on an exact match, because UnknownCommand returns empty only then, so
    // the lookup finds the command.
    at = at->get_subcommand(argv[i]);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  velmora::KeepFreedMemoryForReuse();
  CLI::App app{"Velmora Control: check, run and inspect control projects without a screen", "velmora-tool"};
  // Exactly one top-level command must be given.
  app.require_subcommand(1);
  // The chosen command's callback sets this during parse. Since each callback assigns it, a
  // successful parse returns that command's code.
  int exit_code = 0;

  app.add_subcommand("version", "Print the version text")->callback([&] {
    exit_code = velmora::tool::Version(std::cout);
  });

  std::string expression;
  auto* eval = app.add_subcommand("eval", "Evaluate an expression and print its value");
  auto* eval_text =
      eval->add_option("TEXT", expression, "The expression, e.g. \"(2+3)*4\"; it may start with \"-\"");
  // A text that starts with "-" ("-5+3") looks like an option: it arrives among the extras.
  eval->allow_extras();
  eval->callback([&] {
    std::vector<std::string> texts;
    // count() is above zero when the TEXT value was bound.
    if (eval_text->count() > 0) texts.push_back(expression);
    // "--" only separates options from values, so it is not an expression.
    for (const std::string& extra : eval->remaining())
      if (extra != "--") texts.push_back(extra);
    // "(2+3)*4" and "-5+3" each give one text. An unquoted "1 + 2" fills TEXT with "1" and leaves
    // "+" and "2" as extras, three texts in all, so it is refused.
    if (texts.size() != 1) {
      exit_code = Refuse(app, "eval takes one expression (quote it when it holds spaces)");
      return;
    }
    exit_code = velmora::tool::Eval(texts.front(), std::cout, std::cerr);
  });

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
  run->add_option("--ticks", run_args.ticks, "Number of one-second ticks, 0 or more (default: until Ctrl-C)")
      ->check(AtLeast(0));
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
                  "for every element out of service (repeatable; N is 1 or more)")
      ->check(AtLeast(1));
  run->add_option("--start-at", run_args.startAt,
                  "With --fast, start the simulated clock at this \"DATE TIME\" (\"31.12.2026 23:59:00\")");
  run->add_option("--station-conf", run_args.stationConf,
                  "Read the station settings from this file instead of station.conf in the user's config "
                  "folder; none: read no file");
  // The i-th help text goes with the i-th key of kStationSettingKeys, so the two must stay in the
  // same order.
  const std::array<const char*, 4> setting_help = {
      "on or off: a new archive segment at the first row of each day (default on)",
      "A new archive segment once the live file has this many GB, or off (default 1)",
      "Delete archive segments and audit files older than this many days, or off (default 400)",
      "Delete the oldest archive segments while all of them hold more than this many GB, or off (default "
      "off)"};
  for (std::size_t i = 0; i < run_args.settings.size(); ++i) {
    const std::string key(velmora::kStationSettingKeys[i]);
    run->add_option("--" + key, run_args.settings[i], setting_help[i])
        ->check(CLI::Validator(
            [key](std::string& value) {
              velmora::StationSettings s;
              std::string why;
              return velmora::SetStationSetting(s, key, value, why) ? std::string() : key + " " + why;
            },
            "VALUE"));
  }
  run->callback([&] { exit_code = velmora::tool::Run(run_args, std::cout, std::cerr); });
  auto* archive = app.add_subcommand("archive", "Export an archive or look a value up in it");
  // Exactly one of the four archive commands must follow "archive".
  archive->require_subcommand(1);
  // archive_file is bound by both export and query. Only one archive command runs per parse, so
  // they never both fill it.
  std::string archive_file, out_file, mask_file, from_text, to_text;
  auto* exporter =
      archive->add_subcommand("export", "Write an archive extract, as the console's export does");
  exporter
      ->add_option(
          "ARCHIVE", archive_file,
          "Archive file (.arc, .arc.zst) or a processor's segment folder (data/<project>/<processor>)")
      ->required();
  exporter->add_option("OUT", out_file, "File to write")->required();
  exporter->add_option("--mask", mask_file,
                       "Mask file: one column pattern a line, relative to the processor (PV1.ProcValue), "
                       "any case; \"*\" stands for the rest of one dotted part (PV*.ProcValue), and the text "
                       "after it, like a pattern without \"*\", is looked for anywhere in the column name "
                       "(PV1 also takes PV10); the columns are written lower-cased");
  exporter->add_option("--from", from_text, "Period start, \"dd.MM.yyyy H:mm:ss\"");
  exporter->add_option("--to", to_text, "Period end, \"dd.MM.yyyy H:mm:ss\"");
  exporter->callback([&] {
    exit_code =
        velmora::tool::ArchiveExport(archive_file, out_file, mask_file, from_text, to_text, std::cerr);
  });
  std::string date_text, time_text, attr_text;
  auto* query = archive->add_subcommand("query", "Print the archived value of a column at a date and time");
  query
      ->add_option("ARCHIVE", archive_file,
                   "Archive file (.arc) or a processor's segment folder (data/<project>/<processor>)")
      ->required();
  query->add_option("DATE", date_text, "dd.MM.yyyy")->required();
  query->add_option("TIME", time_text, "H:mm:ss")->required();
  query->add_option("ATTR", attr_text, "Column after the processor name, e.g. PV1.ProcValue")->required();
  query->callback([&] {
    exit_code =
        velmora::tool::ArchiveQuery(archive_file, date_text, time_text, attr_text, std::cout, std::cerr);
  });

  std::string segments_path;
  auto* segments = archive->add_subcommand("segments", "List a processor's archive segments");
  segments->add_option("DIR", segments_path, "Segment folder (data/<project>/<processor>) or one segment")
      ->required();
  segments->callback(
      [&] { exit_code = velmora::tool::ArchiveSegments(segments_path, std::cout, std::cerr); });

  std::string split_file;
  auto* split = archive->add_subcommand(
      "split", "Cut an old-style archive into daily compressed segments; the file keeps the last day");
  split->add_option("ARCHIVE", split_file, "The processor's archive (data/<project>/<processor>.arc)")
      ->required();
  split->callback([&] { exit_code = velmora::tool::ArchiveSplit(split_file, std::cout, std::cerr); });

  std::string table_file;
  auto* table = app.add_subcommand("table", "Print a table file (.xls, .xlsx, .txt) as the import window shows it");
  table->add_option("FILE", table_file, "Table file")->required();
  table->callback([&] { exit_code = velmora::tool::Table(table_file, std::cout, std::cerr); });

  // The command words are checked before parsing, so an unknown or misspelt command is named
  // instead of the parser's bare demand for a command.
  if (const std::optional<int> refused = RefuseUnknownWords(app, argc, argv)) return *refused;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CLI11 prints the help and returns its exit code; nothing else runs.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Any other parse error is answered with exit code 2 and the usage of the innermost command
    // reached.
    return Refuse(app, e.what());
  }
  return exit_code;
}
