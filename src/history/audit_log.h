// The audit log: the event record, its builders, the event list and the applog.log file.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/format_settings.h"
#include "model/ports.h"
#include "model/station_settings.h"

namespace velmora {

// Event type codes; EventTypeName gives the name written to the file and shown in the list.
namespace log_event {
inline constexpr std::uint8_t AppLoad = 1;
inline constexpr std::uint8_t AppSave = 2;
inline constexpr std::uint8_t AppDelete = 3;
inline constexpr std::uint8_t AppAttributeChange = 4;
inline constexpr std::uint8_t AppWarning = 5;
inline constexpr std::uint8_t AppError = 6;
inline constexpr std::uint8_t ProcLoad = 10;
inline constexpr std::uint8_t ProcAttributeChange = 11;
inline constexpr std::uint8_t ProcWarning = 12;
inline constexpr std::uint8_t ProcError = 13;
inline constexpr std::uint8_t ProcTunChanged = 15;
inline constexpr std::uint8_t ProcTunPriorityChanged = 16;
inline constexpr std::uint8_t ArchiveLoad = 20;
inline constexpr std::uint8_t ArhiveRewrite = 21;
inline constexpr std::uint8_t ArchiveNew = 22;
inline constexpr std::uint8_t ArchiveSave = 23;
inline constexpr std::uint8_t VSAttributeChange = 30;
inline constexpr std::uint8_t VSError = 31;
inline constexpr std::uint8_t VSWarning = 32;
inline constexpr std::uint8_t PVAttributeChange = 40;
inline constexpr std::uint8_t PVError = 41;
inline constexpr std::uint8_t PVWarning = 42;
inline constexpr std::uint8_t EFAttributeChange = 50;
inline constexpr std::uint8_t EFLabEnter = 51;
inline constexpr std::uint8_t EFError = 52;
inline constexpr std::uint8_t EFWarning = 53;
inline constexpr std::uint8_t UserChange = 200;
inline constexpr std::uint8_t Alert = 201;
inline constexpr std::uint8_t Warning = 202;
inline constexpr std::uint8_t AccidentAllOff = 203;
inline constexpr std::uint8_t Other = 255;
}  // namespace log_event

// Name of an event type ("AppLoad", "UserChange", ...); a code without a name gives "".
std::string_view EventTypeName(std::uint8_t code);

// Longest text of an event field, in characters.
inline constexpr std::size_t kLogTextLimit = 255;
// Longest object path up to the second name, and in all.
inline constexpr std::size_t kLogPath2Limit = 61;
inline constexpr std::size_t kLogPath3Limit = 92;

// The event record; every builder resets it, then fills it.
struct TLogEvent {
  std::string Message;
  std::string Object = "System";
  std::uint8_t EventCode = log_event::Other;
  TimePoint Time{};
  std::string User = "Unknown";
  std::string Name;
  std::string OldValue;
  std::string NewValue;
};

// One row of the event list: what the console's table shows.
struct TLogRow {
  TimePoint at{};    // when the event happened
  std::string time;  // date " " time
  std::string type;  // event type name
  std::string user;
  std::string object;
  std::string message;
};

// Column captions of the event list.
inline constexpr std::string_view kLogColumns[] = {"Время", "Событие", "Пользователь", "Объект",
                                                   "Комментарий"};

// The message of a changed parameter: "Изменен параметр "name": (old)-->(new)".
std::string ChangeText(std::string_view name, std::string_view old_value, std::string_view new_value);
// Variant of a link change: "Изменена связь "name": (old)-->(new)".
std::string LinkChangeText(std::string_view name, std::string_view old_value, std::string_view new_value);
// Variant of a priority change: "Изменен приоритет перменной "name": (old)-->(new)".
std::string PriorityChangeText(std::string_view name, std::string_view old_value, std::string_view new_value);

// Object paths: "a/b" cut to 61 characters; "a/b/c" with "a/b" cut to 61 and the whole to 92.
std::string ObjectPath(std::string_view first, std::string_view second);
std::string ObjectPath(std::string_view first, std::string_view second, std::string_view third);

// The line of an event in applog.log, in UTF-8 and without the line end. Texts are made safe for
// the ";"-separated line: ";" becomes "," and CR or LF a blank, so a line never shifts.
std::string LogLineText(const TLogEvent& event, const FormatSettings& fs = DefaultFormat());

// applog.log could not be moved, created or written.
class LogFileError : public std::runtime_error {
 public:
  LogFileError(const std::filesystem::path& path, const std::string& action, const std::string& reason);
  const std::filesystem::path& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::filesystem::path path_;
  std::string reason_;
};

// The event list keeps the events of the last day (TUserLog::SetListWindow), and at most this many.
inline constexpr std::size_t kMaxEventRows = 10000;
// Lines the file could not take (disk full) kept to be written when it can again, at most this many.
inline constexpr std::size_t kMaxPendingLines = 1000;

// The audit log of one program run. The first event of the run moves an existing applog.log into
// the folder applog/ beside it, named by the date and time of its first line
// ("applog/2026-12-12_09-05-07.log", never replacing a file there), deletes the files of applog/
// beyond the retention limits (SetRetention; each deletion is then an event of this run) and starts
// an empty file; every event then appends one line in Windows-1251 ended by CR LF. Each event is listed
// before the file is written, so a file error (raised as LogFileError) never loses it from the list.
class TUserLog {
 public:
  explicit TUserLog(const Clock& clock, std::filesystem::path path = "applog.log",
                    FormatSettings fs = DefaultFormat());

  // The role shown in the main window: "Administrator" or "Operator" ("Unknown" until set).
  void SetUser(std::string_view user);
  const std::string& User() const { return user_; }

  const std::filesystem::path& Path() const { return path_; }
  // applog.log.1: where earlier versions kept the previous run (moved into applog/ at the start).
  std::filesystem::path PreviousPath() const;
  // applog/ beside applog.log: every earlier run's file.
  std::filesystem::path RunsFolder() const;
  // How long applog/ keeps runs: archive-keep-days and archive-keep-gb (the other settings are not used).
  void SetRetention(const StationSettings& limits) { retention_ = limits; }

  // The record of the latest event.
  const TLogEvent& Event() const { return event_; }
  // The event list, newest first: the events of the list window, at most kMaxEventRows (the file
  // keeps every event).
  const std::deque<TLogRow>& Rows() const { return rows_; }
  // How many events were logged in this run, including those the list no longer holds.
  std::uint64_t EventsLogged() const { return events_logged_; }
  // How long the list keeps an event (24 hours unless set).
  void SetListWindow(std::chrono::seconds window) { list_window_ = window; }
  // Lines not yet in the file because writing it failed; written before the next line.
  std::size_t PendingLines() const { return pending_lines_; }

  // Object "Programm", name "System", the text as message.
  void LogSystemMessage(std::uint8_t type, std::string_view text);
  // Object "Programm", name the application; types 1, 2 and 3 say loaded, saved and closed.
  void LogApplicationEvent(std::uint8_t type, std::string_view application);
  // Object the application; type 4 gives the change text.
  void LogApplicationChange(std::uint8_t type, std::string_view application, std::string_view new_value,
                            std::string_view old_value, std::string_view parameter);
  // Object application/processor, name the processor; types 10 and 20 to 23 have their messages.
  void LogProcessorEvent(std::uint8_t type, std::string_view application, std::string_view processor);
  // Object application/processor; types 11, 15 and 16 give the change text and its variants.
  void LogProcessorChange(std::uint8_t type, std::string_view application, std::string_view new_value,
                          std::string_view old_value, std::string_view parameter, std::string_view processor);
  // Object application/processor/set; type 30 gives the change text.
  void LogVariableSetChange(std::uint8_t type, std::string_view application, std::string_view new_value,
                            std::string_view old_value, std::string_view parameter,
                            std::string_view variable_set, std::string_view processor);
  // Object application/processor/variable; type 40 gives the change text.
  void LogVariableChange(std::uint8_t type, std::string_view application, std::string_view new_value,
                         std::string_view old_value, std::string_view parameter, std::string_view variable,
                         std::string_view processor);
  // Object "System"; the change text for any type.
  void LogSystemChange(std::uint8_t type, std::string_view parameter, std::string_view new_value,
                       std::string_view old_value);
  // Object application/processor/variable, name the variable: "Изменены параметры переменной " + name.
  void LogVariableEdited(std::uint8_t type, std::string_view application, std::string_view variable,
                         std::string_view processor);

 private:
  // Resets the record and stamps type, time and user.
  void Begin(std::uint8_t type);
  // Fills the texts (each cut to its limit), adds the row, then writes the file.
  void Finish(std::string_view object, std::string_view name, std::string_view message);
  void StartFile();
  void KeepRun(const std::filesystem::path& file);
  void DeleteOldRuns();
  void AppendLine(const std::string& bytes);
  // Drops the list's rows beyond its window and its size.
  void TrimRows();

  const Clock& clock_;
  std::filesystem::path path_;
  FormatSettings fs_;
  std::string user_ = "Unknown";
  bool file_started_ = false;
  TLogEvent event_;
  std::deque<TLogRow> rows_;
  std::uint64_t events_logged_ = 0;
  std::chrono::seconds list_window_{std::chrono::hours(24)};
  std::string pending_;  // lines that failed to be written, oldest first
  std::size_t pending_lines_ = 0;
  StationSettings retention_;
  std::vector<std::string> notes_;  // events that starting the file has to tell
};

// One field of a parameter dialog: its caption and its texts when the dialog opened and at "Применить".
struct FieldText {
  std::string caption;
  std::string old_text;
  std::string new_text;
};

// What a dialog changed: the parameter (prefix + "(" + changed captions + ")") and the changed fields'
// old and new texts, each joined with ";" in field order. changed is false when no field differs.
struct DialogChange {
  bool changed = false;
  std::string parameter;
  std::string old_text;
  std::string new_text;
};

DialogChange DescribeDialogChange(std::string_view prefix, const std::vector<FieldText>& fields);

// Logs a dialog's changes as a processor change (type 11); writes nothing and returns false when
// no field changed. Prefixes: "Связь " + variable text, "сервер " + source name, "WD", "WDMV " + MV name.
bool LogDialogChange(TUserLog& log, std::string_view application, std::string_view processor,
                     std::string_view prefix, const std::vector<FieldText>& fields);

}  // namespace velmora
