// The process archive's column keys per group, its file names and its operator texts.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velmora::archive {

// Column group prefixes; an element's columns are procName "." prefix number "." key.
inline constexpr std::string_view kTimeColumn = "SystemTime";
// No prefix begins another (EF, VS, Tun, Server, Link, WD, PV), so a text starts with at most one
// of them.
inline constexpr std::string_view kEFPrefix = "EF";
inline constexpr std::string_view kVSPrefix = "VS";
inline constexpr std::string_view kTunPrefix = "Tun";
inline constexpr std::string_view kServerPrefix = "Server";
inline constexpr std::string_view kLinkPrefix = "Link";
inline constexpr std::string_view kWDPrefix = "WD";
inline constexpr std::string_view kPVPrefix = "PV";

// Each array states its size: a key removed without lowering it leaves an empty string_view at the
// end, which the static_assert below catches, and a key added without raising it fails to compile.
// Here there are 36 keys.
inline constexpr std::array<std::string_view, 36> kProcKeys = {
    "name",        "comment",    "status",     "ActMode", "ReqMode",      "EFN",       "VSN",       "TunN",
    "PVN",         "PVOrderN",   "VesCV",      "Penalty", "KPIPr",        "ReCalcOn",  "ServerN",   "LinkN",
    "OPCmode",     "WDServerID", "IsAliveTag", "isAlive", "ItIsAliveTag", "heIsAlive", "AliveTime", "WDNum",
    "ControlMode", "VSID",       "VSOrder",    "MVindex", "CVindex",      "DVindex",   "POVindex",  "CurVSID",
    "CurMVN",      "CurCVN",     "CurDVN",     "CurPOVN"};

// "name " keeps its trailing blank: archives have always been written so.
inline constexpr std::array<std::string_view, 13> kEFKeys = {
    "name ", "comment", "order",    "PVID",        "PVorder", "K", "Ctrl", "OptimizationDirect",
    "PVNum", "c",       "OutputID", "outputOrder", "output"};

// 18 keys; "name", "comment" and "order" come after the set's variable keys here, whereas they
// lead in kProcKeys and kTunKeys.
inline constexpr std::array<std::string_view, 18> kVSKeys = {
    "VarID", "VarOrder", "CV",   "MV",      "DV",    "POV",    "VarN",    "CVN",     "MVN",
    "DVN",   "POVN",     "name", "comment", "order", "status", "ActMode", "ReqMode", "KPIVS"};

// 23 keys; "MVN", "CVN" and "DVN" also appear in kVSKeys, so a key alone does not identify its
// group.
inline constexpr std::array<std::string_view, 23> kTunKeys = {"name",
                                                              "comment",
                                                              "order",
                                                              "Ctrl",
                                                              "Kmodel",
                                                              "T",
                                                              "K0",
                                                              "HVID",
                                                              "VVID",
                                                              "HVOrder",
                                                              "VVOrder",
                                                              "MVI",
                                                              "CVI",
                                                              "DVI",
                                                              "HVN",
                                                              "VVN",
                                                              "MVN",
                                                              "CVN",
                                                              "DVN",
                                                              "AssociatedVSID",
                                                              "AssociatedVSOrder",
                                                              "IRegulatorOn",
                                                              "InitNeeded"};

// Keys of one model cell, named "TF(i" input "-o" output ")." key.
inline constexpr std::array<std::string_view, 15> kCellKeys = {
    "inputID", "outputID", "inputOrder", "OutputOrder", "dispersion", "freq", "output", "num",
    "denum",   "initial",  "str",        "timeDelay",   "k",          "c",    "typ"};

// Two keys; "Name" is capitalised here and in kPVKeys while other groups use "name", and
// string_view comparison tells the two apart.
inline constexpr std::array<std::string_view, 2> kServerKeys = {"Name", "Alias"};

// Seven keys; the first four match kWDKeys in name and order.
inline constexpr std::array<std::string_view, 7> kLinkKeys = {"VarID",   "VarOrder",   "ServerID", "Tag",
                                                              "LinkDir", "LinkHealth", "Attr"};

// Seven keys; after the four shared with kLinkKeys come "TagReqMode", "Action" and "Value".
inline constexpr std::array<std::string_view, 7> kWDKeys = {"VarID",      "VarOrder", "ServerID", "Tag",
                                                            "TagReqMode", "Action",   "Value"};

// 93 keys, the largest group; "ActMode" and "ReqMode" also appear in kProcKeys and kVSKeys.
inline constexpr std::array<std::string_view, 93> kPVKeys = {"Name",
                                                             "Unitstr",
                                                             "Comment",
                                                             "Order",
                                                             "io",
                                                             "role",
                                                             "EventType",
                                                             "ProcValue",
                                                             "CalcValue",
                                                             "CorrValue",
                                                             "InitValue",
                                                             "OldProcValue",
                                                             "OldCalcValue",
                                                             "OldCorrValue",
                                                             "SSvalue",
                                                             "ValueStatus",
                                                             "SV",
                                                             "EV",
                                                             "limited",
                                                             "LimitMin",
                                                             "LimitMax",
                                                             "TrendMin",
                                                             "TrendMax",
                                                             "ControlMin",
                                                             "ControlMax",
                                                             "move",
                                                             "MaxMoveUp",
                                                             "MaxMoveDown",
                                                             "MinMove",
                                                             "MoveControl",
                                                             "timeLimit",
                                                             "timeLimitLeft",
                                                             "ProcAverage",
                                                             "CalcAverage",
                                                             "CorrAverage",
                                                             "OldProcAverage",
                                                             "OldCalcAverage",
                                                             "OldCorrAverage",
                                                             "averageTime",
                                                             "averageA",
                                                             "AlarmH",
                                                             "AlarmL",
                                                             "ActMode",
                                                             "ReqMode",
                                                             "priority",
                                                             "priorityCV",
                                                             "xfactor",
                                                             "tr",
                                                             "deviationHi",
                                                             "deviationLow",
                                                             "validateTime",
                                                             "LabMode",
                                                             "LabPeriod",
                                                             "LabLeft",
                                                             "LabLastValue",
                                                             "LabTime",
                                                             "CalibrationStatus",
                                                             "predictionValue",
                                                             "predictionError",
                                                             "predictionRaw",
                                                             "SSdetected",
                                                             "calibrationHiLimitAction",
                                                             "calibrationLoLimitAction",
                                                             "calibrationHiLimit",
                                                             "calibrationLoLimit",
                                                             "innovation",
                                                             "predictionControl",
                                                             "CalibrationMaxLimit",
                                                             "KalmanSpeed",
                                                             "maxInnovationSize",
                                                             "AverageControl",
                                                             "HLcontrol",
                                                             "LLcontrol",
                                                             "LimitStatus",
                                                             "Trajectory",
                                                             "WDStatus",
                                                             "HealthStatus",
                                                             "MVOutput",
                                                             "OutputError",
                                                             "OutputErrorAction",
                                                             "varStatus",
                                                             "TimeFilter",
                                                             "LabHiLimit",
                                                             "LabLoLimit",
                                                             "LabValue",
                                                             "LabUpdateStatus",
                                                             "CalibrationControl",
                                                             "RemoteLocalStatus",
                                                             "LabValidationStatus",
                                                             "LabUpdateRequest",
                                                             "FlagLimitDev",
                                                             "LabUpdateTime",
                                                             "WDAction"};

// Checks the last key of six arrays; for each of them a dropped key would make back() an empty
// string_view and stop the build.
static_assert(kProcKeys.back() == "CurPOVN" && kEFKeys.back() == "output" && kVSKeys.back() == "KPIVS" &&
              kTunKeys.back() == "InitNeeded" && kCellKeys.back() == "typ" && kPVKeys.back() == "WDAction");

// A list with no elements is written with all the slots the list has always had.
inline constexpr int kEmptyListSlots = 100;
// The trajectory block of a variable.
inline constexpr int kTrajectorySlots = 100;

// Extensions include the leading dot, the form std::filesystem::path::extension() returns;
// kOldCopySuffix also ends in ".arc", so an old copy keeps the archive extension.
inline constexpr std::string_view kArchiveExtension = ".arc";
inline constexpr std::string_view kTableExtension = ".csv";
// Name ending of the copy kept when the archive's structure changes.
inline constexpr std::string_view kOldCopySuffix = "_old.arc";

// Operator texts.
inline constexpr std::string_view kLoadError = "Ошибка загрузки архива!";
// Asks the operator to confirm clearing the archive, warning that the existing information will be
// deleted.
inline constexpr std::string_view kClearQuestion =
    "Существующая инфорамация будет удалена.Вы действительно хотите очистить архив?";
// Asks whether the operator is sure about loading the archive.
inline constexpr std::string_view kCompareQuestion = "Уверены, что хотите загрузить архив?";
// Warns that the old file will be deleted.
inline constexpr std::string_view kCompareWarning = "Старый файл будет удален";
// Label reading "archived processor"; kCompareCurrent below reads "current processor".
inline constexpr std::string_view kCompareArchived = "Архивный процессор";
inline constexpr std::string_view kCompareCurrent = "Текущий процессор";
// Five row labels, in order: processor name, number of sets, number of variables, number of data
// rows, date of the last write.
inline constexpr std::array<std::string_view, 5> kCompareRows = {
    "Имя процессора", "Количество наборов", "Количество переменных", "Количество строк данных",
    "Последная дата записи"};
// Choice label reading "Save".
inline constexpr std::string_view kCompareKeep = "Сохранить";
// Choice label reading "Create new".
inline constexpr std::string_view kCompareNew = "Создать новый";
// Choice label reading "Cancel".
inline constexpr std::string_view kCompareCancel = "Отмена";

// Longest line a reader takes in; a longer one is skipped as a bad row (a row of the largest
// processor is about 40 MB).
inline constexpr std::size_t kMaxLineBytes = std::size_t{256} << 20;
// Bad rows a read reports by line number; further ones are only counted.
inline constexpr std::size_t kMaxReportedIssues = 20;

}  // namespace velmora::archive
