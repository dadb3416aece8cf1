// The audit log: builders, event type names, line format, event list and file handling.
#include "history/audit_log.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "history/archive_cells.h"
#include "history/archive_retention.h"
#include "history/archive_rollover.h"
#include "model/date_text.h"
#include "model/file_write.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// Pairs an event code with the type name that goes into each file line and into the list's type
// column.
struct TypeName {
  std::uint8_t code;
  std::string_view name;
};

// The codes have gaps, so EventTypeName scans the table rather than indexing it. A code missing
// here gets an empty type name. Changing a name here changes the text of every later line of that
// type.
constexpr std::array<TypeName, 31> kTypeNames = {{
    {1, "AppLoad"},
    {2, "AppSave"},
    {3, "AppDelete"},
    {4, "AppAttributeChange"},
    {5, "AppWarning"},
    {6, "AppError"},
    {10, "ProcLoad"},
    {11, "ProcAttributeChange"},
    {12, "ProcWarning"},
    {13, "ProcError"},
    {15, "ProcTunChanged"},
    {16, "ProcTunPriorityChanged"},
    {20, "ArchiveLoad"},
    {21, "ArhiveRewrite"},
    {22, "ArchiveNew"},
    {23, "ArchiveSave"},
    {30, "VSAttributeChange"},
    {31, "VSError"},
    {32, "VSWarning"},
    {40, "PVAttributeChange"},
    {41, "PVError"},
    {42, "PVWarning"},
    {50, "EFAttributeChange"},
    {51, "EFLabEnter"},
    {52, "EFError"},
    {53, "EFWarning"},
    {200, "UserChange"},
    {201, "Alert"},
    {202, "Warning"},
    {203, "AccidentAllOff"},
    {255, "Other"},
}};

// Every event field goes through this cut to kLogTextLimit, using CutUtf8.
std::string Cut(std::string_view text) { return CutUtf8(text, kLogTextLimit); }

// Builds head + "\"name\": (old)-->(new)". For example, head "Изменен параметр ", name "Kp", old
// "1" and new "2" give `Изменен параметр "Kp": (1)-->(2)`. Nothing is cut here; Finish cuts the
// whole message afterwards.
std::string ChangeTextWith(std::string_view head, std::string_view name, std::string_view old_value,
                           std::string_view new_value) {
  std::string text(head);
  text += '"';
  text += name;
  text += "\": (";
  text += old_value;
  text += ")-->(";
  text += new_value;
  text += ')';
  return text;
}

// Joins two names with '/' without cutting them; the ObjectPath overloads apply the limits.
std::string Joined(std::string_view a, std::string_view b) {
  std::string s(a);
  s += '/';
  s += b;
  return s;
}

}  // namespace

// Linear search over the 31 entries. An unknown code gives an empty view, so that event's line has
// an empty type field.
std::string_view EventTypeName(std::uint8_t code) {
  for (const auto& t : kTypeNames)
    if (t.code == code) return t.name;
  return {};
}

std::string ChangeText(std::string_view name, std::string_view old_value, std::string_view new_value) {
  return ChangeTextWith("Изменен параметр ", name, old_value, new_value);
}

std::string LinkChangeText(std::string_view name, std::string_view old_value, std::string_view new_value) {
  return ChangeTextWith("Изменена связь ", name, old_value, new_value);
}

std::string PriorityChangeText(std::string_view name, std::string_view old_value,
                               std::string_view new_value) {
  return ChangeTextWith("Изменен приоритет перменной ", name, old_value, new_value);
}

// Joins "a/b", then cuts the result to kLogPath2Limit.
std::string ObjectPath(std::string_view first, std::string_view second) {
  return CutUtf8(Joined(first, second), kLogPath2Limit);
}

// Cuts "a/b" to kLogPath2Limit first, then appends "/c" and cuts the whole to kLogPath3Limit. A
// long first pair therefore still leaves room for some of the third name.
std::string ObjectPath(std::string_view first, std::string_view second, std::string_view third) {
  return CutUtf8(Joined(ObjectPath(first, second), third), kLogPath3Limit);
}

// The field order is time;user;type;object;message;Name=...; oldval=...;newval=..., and the line
// ends with ';'. The type name comes from the table and is not passed through SafeCellText. Begin
// resets OldValue and NewValue, and the builders in this file do not set them, so their fields are
// empty; old and new texts travel inside the message instead.
std::string LogLineText(const TLogEvent& e, const FormatSettings& fs) {
  std::string line = FormatDateTime(e.Time, fs);
  line += ';';
  line += SafeCellText(e.User);
  line += ';';
  line += EventTypeName(e.EventCode);
  line += ';';
  line += SafeCellText(e.Object);
  line += ';';
  line += SafeCellText(e.Message);
  line += ";Name=";
  line += SafeCellText(e.Name);
  line += "; oldval=";
  line += SafeCellText(e.OldValue);
  line += ";newval=";
  line += SafeCellText(e.NewValue);
  line += ';';
  return line;
}

// Produces "audit log <path>: cannot <action>: <reason>", and keeps the path and reason for
// callers.
LogFileError::LogFileError(const std::filesystem::path& path, const std::string& action,
                           const std::string& reason)
    : std::runtime_error("audit log " + path.string() + ": cannot " + action + ": " + reason),
      path_(path),
      reason_(reason) {}

// Only a reference to the clock is stored, so the clock must outlive the log.
TUserLog::TUserLog(const Clock& clock, std::filesystem::path path, FormatSettings fs)
    : clock_(clock), path_(std::move(path)), fs_(fs) {}

// Only later events see the new user, because Begin copies user_ into each record.
void TUserLog::SetUser(std::string_view user) { user_ = Cut(user); }

// Appends ".1" to the whole file name: applog.log becomes applog.log.1.
std::filesystem::path TUserLog::PreviousPath() const {
  std::filesystem::path p = path_;
  p += ".1";
  return p;
}

// The reset clears the previous event's texts, so nothing carries over. The time is stamped here,
// at Begin, not when the line is written.
void TUserLog::Begin(std::uint8_t type) {
  event_ = TLogEvent{};
  event_.EventCode = type;
  event_.Time = clock_.now();
  event_.User = user_;
}

// The row is listed and counted before any file step, so an exception from StartFile or AppendLine
// leaves the event in the list. notes_ is emptied with exchange before its notes are logged; each
// note calls Finish again, which would otherwise see the same notes. file_started_ is already true
// by then, so StartFile does not run again. If AppendLine throws, the notes stay queued and follow
// the next event.
void TUserLog::Finish(std::string_view object, std::string_view name, std::string_view message) {
  event_.Object = Cut(object);
  event_.Name = Cut(name);
  event_.Message = Cut(message);
  rows_.push_front(TLogRow{event_.Time, FormatDateTime(event_.Time, fs_),
                           std::string(EventTypeName(event_.EventCode)), event_.User, event_.Object,
                           event_.Message});
  ++events_logged_;
  // TrimRows reads front() as the newest time, so it must run after push_front.
  TrimRows();
  // The line is built in UTF-8, then converted to Windows-1251 and ended with CR LF.
  std::string bytes = Utf8ToCp1251(LogLineText(event_, fs_));
  bytes += "\r\n";
  if (!file_started_) StartFile();
  AppendLine(bytes);
  // What starting the file did (old runs deleted) follows the event that started it.
  for (const std::string& note : std::exchange(notes_, {})) LogSystemMessage(log_event::Other, note);
}

// The window is measured back from the newest event, not from the clock. With a 24 h window and a
// newest event at 10:00, a row from 09:59 the day before is dropped. The `size() > 1` test keeps
// the newest row even with a zero window. front() needs a non-empty list, which Finish guarantees.
void TUserLog::TrimRows() {
  const TimePoint oldest = rows_.front().at - list_window_;
  while (rows_.size() > kMaxEventRows || (rows_.size() > 1 && rows_.back().at < oldest)) rows_.pop_back();
}

// Keeps the previous run's trail in applog/ under the time of its first line, then starts this
// run's file empty; the files in applog/ beyond the retention limits are deleted, each deletion then
// written as an event of this run. Until the move succeeds the next event tries again, and the
// previous file is never emptied in place.
void TUserLog::StartFile() {
  std::error_code ec;
  // symlink_status does not follow a link, so a symlink at the path counts as existing in its own
  // right.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path_, ec));
  // Any error other than "not found" aborts before anything is moved.
  if (ec && ec != std::errc::no_such_file_or_directory) throw LogFileError(path_, "check", ec.message());
  // If KeepRun throws, file_started_ stays false, so the next event retries the whole start.
  if (exists) KeepRun(path_);
  // A trail an earlier version kept as applog.log.1 joins the others.
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(PreviousPath(), ec))) {
    // A failure to move the old ".1" file is ignored so it cannot stop this run's file from
    // starting; that file stays where it is.
    try {
      KeepRun(PreviousPath());
    } catch (const LogFileError&) {
    }
  }
  try {
    // Creation errors are rethrown as LogFileError, keeping the reason.
    CreateEmptyFile(path_);
  } catch (const FileWriteError& e) {
    throw LogFileError(path_, "create", e.reason());
  }
  // This is set only after the empty file exists. A throw above therefore makes the next event
  // retry.
  file_started_ = true;
  // Retention runs only when a previous run was moved in. The very first start of the program
  // deletes nothing.
  if (exists) DeleteOldRuns();
}

// When path_ is a bare file name, the parent is empty and the folder is the relative "applog".
std::filesystem::path TUserLog::RunsFolder() const { return path_.parent_path() / "applog"; }

// Moves a finished run's file into applog/ under "<first line's date and time>.log" (the file's
// modification time when its first line has none), "_1", "_2"... added when the name is taken:
// a rename that never replaces a file, then both folders flushed.
void TUserLog::KeepRun(const std::filesystem::path& file) {
  const std::filesystem::path folder = RunsFolder();
  std::error_code ec;
  // The folder must exist before the rename below; create_directories succeeds when it already
  // exists.
  std::filesystem::create_directories(folder, ec);
  if (ec) throw LogFileError(file, "make the folder " + folder.string(), ec.message());
  std::optional<CivilSeconds> start;
  // The time is taken from the text before the first ';', because LogLineText puts the date and
  // time first.
  if (std::ifstream in(file, std::ios::binary); in) {
    std::string first;
    std::getline(in, first);
    start = ParseDateTime(first.substr(0, first.find(';')));
  }
  // If the first line is unreadable or has no parseable time, the file's modification time is
  // used, converted from file_clock. If even that fails, the current clock time is used.
  if (!start) {
    const auto written = std::filesystem::last_write_time(file, ec);
    start = LocalCivilSeconds(
        ec ? clock_.now()
           : std::chrono::time_point_cast<TimePoint::duration>(std::chrono::file_clock::to_sys(written)));
  }
  const std::string stem = SegmentStem(*start);
  // n = 0 tries "stem.log", then "stem_1.log", "stem_2.log", and so on, until a name is free.
  for (int n = 0;; ++n) {
    const std::filesystem::path target =
        folder / (n == 0 ? stem + ".log" : stem + "_" + std::to_string(n) + ".log");
    // With RENAME_NOREPLACE the call fails with EEXIST instead of overwriting an earlier run; that
    // error moves on to the next suffix.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) break;
    const int error = errno;
    if (error == EEXIST) continue;
    if (error == EINVAL || error == ENOSYS) {  // a file system without the flag
      // Without the flag, an existing target is skipped by checking first, and then a plain rename
      // is done.
      if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
      std::filesystem::rename(file, target, ec);
      if (!ec) break;
      throw LogFileError(file, "move it to " + target.string(), ec.message());
    }
    // Any other rename error stops the move, carrying the strerror text.
    throw LogFileError(file, "move it to " + target.string(), std::strerror(error));
  }
  // Both directories are flushed so the rename survives a crash; an empty parent means ".". A
  // directory that cannot be opened is skipped without error.
  for (const auto& f :
       {folder, path_.parent_path().empty() ? std::filesystem::path(".") : path_.parent_path()}) {
    const FileDescriptor fd = OpenFile(f, O_RDONLY | O_DIRECTORY);
    if (fd.valid()) ::fsync(fd.get());
  }
}

void TUserLog::DeleteOldRuns() {
  // Only ".log" files in applog/ are considered, dated relative to the current local time.
  const DatedSeries runs{DatedFiles(RunsFolder(), {".log"}), LocalCivilSeconds(clock_.now())};
  const std::vector<Deletion> plan = PlanRetention({runs}, LocalCivilSeconds(clock_.now()), retention_);
  if (plan.empty()) return;
  for (const Deletion& d : plan) {
    std::error_code ec;
    // remove returning false with no error means the file was already gone, which is still
    // reported as a deletion. A real error becomes a "Не удален" note instead.
    if (std::filesystem::remove(d.path, ec) || !ec)
      notes_.push_back(DeletionText(d, retention_));
    else
      notes_.push_back("Не удален файл " + d.path.string() + ": " + ec.message());
  }
  // Flushes the folder once after all removals so the deletions persist.
  const FileDescriptor fd = OpenFile(RunsFolder(), O_RDONLY | O_DIRECTORY);
  if (fd.valid()) ::fsync(fd.get());
}

// The lines that failed before, then this one, with one write: the file takes them whole or not at
// all. A line the file cannot take waits (up to kMaxPendingLines) for the next event.
void TUserLog::AppendLine(const std::string& bytes) {
  // All pending lines and the new one go out in one AppendToFile, so earlier lines stay in order
  // ahead of the new one.
  pending_ += bytes;
  ++pending_lines_;
  try {
    AppendToFile(path_, pending_);
  } catch (const FileWriteError& e) {
    // On failure the oldest lines are dropped until at most kMaxPendingLines remain. Each line
    // ends in "\r\n", so erasing through the first '\n' removes exactly one whole line. For
    // example, 1001 pending lines lose the oldest one.
    while (pending_lines_ > kMaxPendingLines) {
      pending_.erase(0, pending_.find('\n') + 1);
      --pending_lines_;
    }
    throw LogFileError(path_, "write", e.reason());
  }
  // The buffer is cleared only after a successful write; on a throw it keeps the lines for the
  // next event.
  pending_.clear();
  pending_lines_ = 0;
}

void TUserLog::LogSystemMessage(std::uint8_t type, std::string_view text) {
  Begin(type);
  Finish("Programm", "System", text);
}

void TUserLog::LogApplicationEvent(std::uint8_t type, std::string_view application) {
  Begin(type);
  std::string message;
  // Only types 1 to 3 get a message. Any other type is logged with an empty message.
  switch (type) {
    case log_event::AppLoad:
      message = "Загружено приложение: ";
      break;
    case log_event::AppSave:
      message = "Сохранено приложение: ";
      break;
    case log_event::AppDelete:
      message = "Закрыто приложение: ";
      break;
    default:
      break;
  }
  // The application name is appended only to a known message, so an unknown type stays empty.
  if (!message.empty()) message += application;
  Finish("Programm", application, message);
}

void TUserLog::LogApplicationChange(std::uint8_t type, std::string_view application,
                                    std::string_view new_value, std::string_view old_value,
                                    std::string_view parameter) {
  Begin(type);
  // Types other than AppAttributeChange are logged with an empty message.
  Finish(application, parameter,
         type == log_event::AppAttributeChange ? ChangeText(parameter, old_value, new_value) : "");
}

void TUserLog::LogProcessorEvent(std::uint8_t type, std::string_view application,
                                 std::string_view processor) {
  Begin(type);
  std::string message;
  switch (type) {
    case log_event::ProcLoad:
      message = "Загружен процессор: " + std::string(processor);
      break;
    case log_event::ArchiveLoad:
      message = "Загружен архив";
      break;
    case log_event::ArhiveRewrite:
      message = "Изменение структуры архива";
      break;
    case log_event::ArchiveNew:
      message = "Создан новый архив";
      break;
    case log_event::ArchiveSave:
      message = "Выгрузка архива";
      break;
    default:
      break;
  }
  // Any type not handled in the switch is logged with an empty message, still under
  // application/processor.
  Finish(ObjectPath(application, processor), processor, message);
}

void TUserLog::LogProcessorChange(std::uint8_t type, std::string_view application, std::string_view new_value,
                                  std::string_view old_value, std::string_view parameter,
                                  std::string_view processor) {
  Begin(type);
  std::string message;
  // Each handled type picks its own head for the same "(old)-->(new)" form; other types give an
  // empty message.
  switch (type) {
    case log_event::ProcAttributeChange:
      message = ChangeText(parameter, old_value, new_value);
      break;
    case log_event::ProcTunChanged:
      message = LinkChangeText(parameter, old_value, new_value);
      break;
    case log_event::ProcTunPriorityChanged:
      message = PriorityChangeText(parameter, old_value, new_value);
      break;
    default:
      break;
  }
  Finish(ObjectPath(application, processor), parameter, message);
}

void TUserLog::LogVariableSetChange(std::uint8_t type, std::string_view application,
                                    std::string_view new_value, std::string_view old_value,
                                    std::string_view parameter, std::string_view variable_set,
                                    std::string_view processor) {
  Begin(type);
  // The path places the processor second, even though the processor is the last argument:
  // application/processor/set.
  Finish(ObjectPath(application, processor, variable_set), parameter,
         type == log_event::VSAttributeChange ? ChangeText(parameter, old_value, new_value) : "");
}

void TUserLog::LogVariableChange(std::uint8_t type, std::string_view application, std::string_view new_value,
                                 std::string_view old_value, std::string_view parameter,
                                 std::string_view variable, std::string_view processor) {
  Begin(type);
  Finish(ObjectPath(application, processor, variable), parameter,
         type == log_event::PVAttributeChange ? ChangeText(parameter, old_value, new_value) : "");
}

void TUserLog::LogSystemChange(std::uint8_t type, std::string_view parameter, std::string_view new_value,
                               std::string_view old_value) {
  Begin(type);
  // Unlike the other change builders, this one writes the change text whatever the type.
  Finish("System", parameter, ChangeText(parameter, old_value, new_value));
}

void TUserLog::LogVariableEdited(std::uint8_t type, std::string_view application, std::string_view variable,
                                 std::string_view processor) {
  Begin(type);
  Finish(ObjectPath(application, processor, variable), variable,
         "Изменены параметры переменной " + std::string(variable));
}

// Compares texts exactly and joins with ';' only between changed fields. Example: A(1→1), B(2→3),
// C(x→y) with prefix "WD" gives parameter "WD(B;C)", old "2;x" and new "3;y".
DialogChange DescribeDialogChange(std::string_view prefix, const std::vector<FieldText>& fields) {
  DialogChange d;
  std::string captions;
  for (const auto& f : fields) {
    if (f.old_text == f.new_text) continue;
    if (d.changed) {
      captions += ';';
      d.old_text += ';';
      d.new_text += ';';
    }
    d.changed = true;
    captions += f.caption;
    d.old_text += f.old_text;
    d.new_text += f.new_text;
  }
  // The parameter is built only when something changed; otherwise it stays empty.
  if (d.changed) d.parameter = std::string(prefix) + "(" + captions + ")";
  return d;
}

bool LogDialogChange(TUserLog& log, std::string_view application, std::string_view processor,
                     std::string_view prefix, const std::vector<FieldText>& fields) {
  const DialogChange d = DescribeDialogChange(prefix, fields);
  if (!d.changed) return false;
  // Passes the new text before the old, matching LogProcessorChange's argument order; the message
  // becomes the ChangeText of the joined texts.
  log.LogProcessorChange(log_event::ProcAttributeChange, application, d.new_text, d.old_text, d.parameter,
                         processor);
  return true;
}

}  // namespace velmora
