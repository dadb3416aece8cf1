// The console's command line: its options read into the engine's settings, and what to print and
// return instead of opening a window (--help, --version, a mistake).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "console/engine_worker.h"

namespace velmora::console {

struct ConsoleCommandLine {
  EngineOptions engine;        // workDir defaults to the user's data folder
  QString screensDir;          // --screens DIR: pictures of the pages, then quit
  bool quitWhenShown = false;  // --quit-when-shown
  // Set when the program ends at once: print `out` on stdout and `err` on stderr, return this.
  std::optional<int> exitCode;
  QString out;
  QString err;
};

// The usage text of `velmora --help`.
QString ConsoleUsage();

// Reads the arguments (the program's name first). Needs no display: --help, --version and a wrong
// option or value (exit code 2, the usage on stderr) are answered before any window exists.
ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments);

}  // namespace velmora::console
