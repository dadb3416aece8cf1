// End-to-end runs of the example fractionator with velmora-tool run.
// Two simulated hours on its plants, and the same with the column's server away for two minutes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>

#include "e2e/example_copy.h"
#include "e2e/run_output.h"
#include "e2e/run_tool.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using e2e::Cycle;
using e2e::RunOutput;

constexpr const char* kColumn = "Фракционатор/Column";
constexpr const char* kFeed = "Фракционатор/Feed";
// Both processors cycle every 6 seconds (ProcPeriod 0,1 minute): cycle i (from 0) runs at tick 6 (i + 1).
constexpr int kCyclesPerMinute = 10;
constexpr int kRunTicks = 2 * 3600;

// A controlled variable with its control range and the slack its measurement noise needs.
struct ControlRange {
  const char* name;
  double min, max, slack;
};
// AI201 and AI202 (impurities, %) and PDI203 (differential pressure, kPa) of the column; the slack
// is 2 % of each range.
constexpr ControlRange kColumnCVs[] = {
    {"AI201", 0.5, 2, 0.03}, {"AI202", 0.3, 2, 0.034}, {"PDI203", 25, 40, 0.3}};

// The minute-long averages of a variable's measurement over cycles [from, to).
std::vector<double> MinuteAverages(const std::vector<Cycle>& cycles, const std::string& name, int from,
                                   int to) {
  std::vector<double> out;
  for (int i = from; i + kCyclesPerMinute <= to; ++i) {
    double s = 0;
    for (int k = i; k < i + kCyclesPerMinute; ++k) s += cycles[k].at(name).value;
    out.push_back(s / kCyclesPerMinute);
  }
  return out;
}

// One run of the example: its copy, what the tool printed and the audit log.
struct ExampleRun {
  explicit ExampleRun(const std::string& name) : copy(name) {}
  void Start(const std::vector<std::string>& args) {
    result = copy.Run(args);
    out = e2e::ParseRunOutput(result.out);
    audit = copy.AuditLog();
  }
  ExampleCopy copy;
  ToolResult result;
  RunOutput out;
  std::string audit;
};

void BringsBothControllersIntoService(const ExampleRun& r) {
  EXPECT_EQ(r.out.report.at(kColumn)[2], "Active");
  EXPECT_EQ(r.out.report.at(kColumn)[3], "100");
  EXPECT_EQ(r.out.report.at(kFeed)[2], "Active");
  for (const char* mv : {"FC101", "FC102"})
    EXPECT_EQ(r.out.report.at(std::string(kColumn) + "/" + mv)[3], "Удаленное управление") << mv;
  // Feed's outlet temperature reaches Column through the link between the processors.
  const double feed = e2e::Real(r.out.report.at(std::string(kFeed) + "/TI110")[4]);
  const double column = e2e::Real(r.out.report.at(std::string(kColumn) + "/TI110")[4]);
  EXPECT_NEAR(column, feed, 0.5);
}

// Each MV moves at most its move limit from one cycle to the next (values printed with 4 digits).
void MVsMoveWithinTheirMoveLimits(const ExampleRun& r) {
  const struct {
    const char* path;
    const char* mv;
    double limit;
  } kMoves[] = {{kColumn, "FC101", 1}, {kColumn, "FC102", 0.3}, {kFeed, "FC110", 0.1}};
  for (const auto& m : kMoves) {
    const auto cycles = r.out.Of(m.path);
    double largest = 0;
    for (std::size_t i = 1; i < cycles.size(); ++i)
      largest = std::max(largest, std::fabs(cycles[i].at(m.mv).value - cycles[i - 1].at(m.mv).value));
    EXPECT_LE(largest, m.limit * 1.01) << m.mv;
    EXPECT_GT(largest, m.limit * 0.9) << m.mv << " never moved at its limit";
  }
}

// Once the feed step has been taken up (from 60 minutes on), every minute-long average of each CV's
// measurement and each planned steady state stays inside the control range.
void EveryCVStaysInsideItsControlRangeAfterSettling(const ExampleRun& r) {
  const auto cycles = r.out.Of(kColumn);
  const int from = 60 * kCyclesPerMinute, to = static_cast<int>(cycles.size());
  for (const ControlRange& cv : kColumnCVs) {
    const auto avg = MinuteAverages(cycles, cv.name, from, to);
    EXPECT_GE(*std::min_element(avg.begin(), avg.end()), cv.min - cv.slack) << cv.name;
    EXPECT_LE(*std::max_element(avg.begin(), avg.end()), cv.max + cv.slack) << cv.name;
    for (int i = from; i < to; ++i) {
      const auto& v = cycles[i].at(cv.name);
      ASSERT_FALSE(v.off) << cv.name << " at " << cycles[i].time;
      ASSERT_GE(v.ss, cv.min - cv.slack) << cv.name << " at " << cycles[i].time;
      ASSERT_LE(v.ss, cv.max + cv.slack) << cv.name << " at " << cycles[i].time;
    }
  }
  const auto feed = r.out.Of(kFeed);
  const auto ti110 = MinuteAverages(feed, "TI110", from, static_cast<int>(feed.size()));
  EXPECT_GE(*std::min_element(ti110.begin(), ti110.end()), 95 - 0.1);
  EXPECT_LE(*std::max_element(ti110.begin(), ti110.end()), 100 + 0.1);
}

// The economic function pushes steam down: before the feed step it sits at its lower limit (8 t/h
// from 15), and at the end a product impurity is held at its upper limit.
void SteamIsLoweredUntilALimitBinds(const ExampleRun& r) {
  const auto cycles = r.out.Of(kColumn);
  for (int i = 25 * kCyclesPerMinute; i < 30 * kCyclesPerMinute; ++i)
    EXPECT_DOUBLE_EQ(cycles[i].at("FC102").value, 8) << cycles[i].time;
  const Cycle& last = cycles.back();
  EXPECT_LT(last.at("FC102").value, 15 - 3);
  EXPECT_GE(std::max(last.at("AI201").ss, last.at("AI202").ss), 2 - 0.03);
}

// The feed rate steps from 80 to 88 t/h at 30 minutes: the column raises steam and reflux to keep
// the impurities inside, and holds there.
void FeedStepIsRejected(const ExampleRun& r) {
  const auto cycles = r.out.Of(kColumn);
  const auto before = MinuteAverages(cycles, "FI100", 20 * kCyclesPerMinute, 30 * kCyclesPerMinute);
  const auto after = MinuteAverages(cycles, "FI100", 40 * kCyclesPerMinute, 50 * kCyclesPerMinute);
  EXPECT_NEAR(before.back(), 80, 0.5);
  EXPECT_NEAR(after.back(), 88, 0.5);
  const Cycle& pre = cycles[30 * kCyclesPerMinute - 1];
  const Cycle& last = cycles.back();
  EXPECT_GT(last.at("FC102").value, pre.at("FC102").value + 1);
  EXPECT_GT(last.at("FC101").value, pre.at("FC101").value + 1);
  // The plan in force at the end keeps both products within their quality limits.
  EXPECT_LE(last.at("AI201").ss, 2 + 0.03);
  EXPECT_LE(last.at("AI202").ss, 2 + 0.034);
}

// Feed's inlet cools by 6 °C at 45 minutes: its controller adds preheater steam.
void FeedControllerRaisesPreheatAfterItsDisturbance(const ExampleRun& r) {
  const auto cycles = r.out.Of(kFeed);
  const double before = cycles[44 * kCyclesPerMinute].at("FC110").value;
  EXPECT_GT(cycles.back().at("FC110").value, before + 0.5);
}

void AuditLogHoldsTheLoadAndTheModeChangesAndNoStageError(const ExampleRun& r) {
  for (const char* event :
       {";AppLoad;", ";ProcLoad;Фракционатор/Column;", ";ProcLoad;Фракционатор/Feed;", ";AppAttributeChange;",
        ";ProcAttributeChange;", ";VSAttributeChange;", ";PVAttributeChange;"})
    EXPECT_NE(r.audit.find(event), std::string::npos) << event;
  // Cycle stage errors are the events of type Other.
  EXPECT_EQ(r.audit.find(";Other;"), std::string::npos) << r.audit;
}

// Each processor's archive holds one row per cycle, and a value looked up at a cycle's moment is the
// one that cycle printed (there with 4 digits).
void ArchivesHoldOneRowPerCycleAndReadBack(const ExampleRun& r) {
  for (const auto& [path, processor, variable, column] :
       {std::tuple{kColumn, "Column", "AI201", "PV4.ProcValue"},
        std::tuple{kFeed, "Feed", "TI110", "PV3.ProcValue"}}) {
    const auto cycles = r.out.Of(path);
    const std::string archive = ReadBytes(r.copy.Archive(processor));
    EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), static_cast<long>(cycles.size()) + 1)
        << processor;
    for (std::size_t i : {std::size_t{0}, cycles.size() / 2, cycles.size() - 1}) {
      const std::string& when = cycles[i].time;
      const auto space = when.find(' ');
      const auto q = RunTool({"archive", "query", r.copy.Archive(processor).string(), when.substr(0, space),
                              when.substr(space + 1), column});
      ASSERT_EQ(q.exit_code, 0) << q.err;
      const double printed = cycles[i].at(variable).value;
      EXPECT_NEAR(e2e::Real(q.out.substr(0, q.out.find('\n'))), printed, 5e-4 * std::fabs(printed))
          << processor << " at " << when;
    }
  }
}

// The inferential of the top impurity: its bias follows the laboratory samples, which the archive
// checks against what the inferential said at the moment of each sample.
void LabSamplesCorrectTheInferential(const ExampleRun& r) {
  const auto& va = r.out.report.at(std::string(kColumn) + "/AI201_VA");
  const double corrected = e2e::Real(va[4]), calculated = e2e::Real(va[5]);
  EXPECT_GT(std::fabs(corrected - calculated), 0.01);  // a bias from the lab
  const double analyser = r.out.Of(kColumn).back().at("AI201").value;
  EXPECT_NEAR(corrected, analyser, 0.05);
  EXPECT_EQ(
      std::count_if(r.out.other.begin(), r.out.other.end(),
                    [](const std::string& l) { return l.find("архиве не найдено") != std::string::npos; }),
      0);
}

// The column's server is away for 2 minutes from 40 minutes; the operator asks for an OPC refresh
// (and for everything out of service) a minute after it is back.
constexpr int kOutage = 2400, kOutageEnd = 2520, kRefresh = 2580, kFaultTicks = 3600;

// Cycles of a processor whose tick lies in [from, to).
std::vector<Cycle> Between(const RunOutput& out, const char* path, int from, int to) {
  const auto all = out.Of(path);
  std::vector<Cycle> cycles;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int tick = 6 * static_cast<int>(i + 1);
    if (tick >= from && tick < to) cycles.push_back(all[i]);
  }
  return cycles;
}

void WatchdogsShedTheMVsAndReportTheProcessor(const ExampleRun& r) {
  const auto outage = Between(r.out, kColumn, kOutage + 6, kOutageEnd);
  ASSERT_FALSE(outage.empty());
  for (const Cycle& c : outage) {
    EXPECT_TRUE(c.at("FC101").off) << c.time;
    EXPECT_TRUE(c.at("FC102").off) << c.time;
  }
  const auto reported = std::count_if(
      outage.begin(), outage.end(), [](const Cycle& c) { return c.status == "Ошибка сторожа процессора!"; });
  EXPECT_GT(reported, 0);
}

void TheOtherProcessorRunsOn(const ExampleRun& r) {
  const auto feed = Between(r.out, kFeed, 120, kFaultTicks + 1);
  ASSERT_EQ(feed.size(), static_cast<std::size_t>((kFaultTicks - 120) / 6 + 1));
  for (const Cycle& c : feed) {
    EXPECT_EQ(c.status, "Включен") << c.time;
    EXPECT_FALSE(c.at("FC110").off) << c.time;
  }
}

void AfterTheRefreshTheColumnIsBackInService(const ExampleRun& r) {
  const auto after = Between(r.out, kColumn, kRefresh + 120, kFaultTicks + 1);
  ASSERT_FALSE(after.empty());
  for (const Cycle& c : after) {
    EXPECT_EQ(c.status, "Включен") << c.time;
    for (const char* v : {"FC101", "FC102", "AI201", "AI202", "PDI203"})
      EXPECT_FALSE(c.at(v).off) << v << " " << c.time;
  }
  EXPECT_EQ(r.out.report.at(kColumn)[2], "Active");
  EXPECT_NE(r.result.out.find("OPC refresh-Connected"), std::string::npos);
}

// Two simulated hours of the example, checked as a whole (one run under the sanitizers is enough).
TEST(Fractionator, TwoHoursOnThePlant) {
  ExampleRun r("run");
  r.Start({"--ticks", std::to_string(kRunTicks)});
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  ASSERT_EQ(r.out.Of(kColumn).size(), static_cast<std::size_t>(kRunTicks / 6));
  ASSERT_EQ(r.out.Of(kFeed).size(), static_cast<std::size_t>(kRunTicks / 6));
  for (const auto& [what, check] : std::initializer_list<std::pair<const char*, void (*)(const ExampleRun&)>>{
           {"into service", BringsBothControllersIntoService},
           {"move limits", MVsMoveWithinTheirMoveLimits},
           {"control ranges", EveryCVStaysInsideItsControlRangeAfterSettling},
           {"steam lowered", SteamIsLoweredUntilALimitBinds},
           {"feed step", FeedStepIsRejected},
           {"feed controller", FeedControllerRaisesPreheatAfterItsDisturbance},
           {"audit log", AuditLogHoldsTheLoadAndTheModeChangesAndNoStageError},
           {"archives", ArchivesHoldOneRowPerCycleAndReadBack},
           {"lab samples", LabSamplesCorrectTheInferential}}) {
    SCOPED_TRACE(what);
    check(r);
  }
}

TEST(Fractionator, ColumnServerAwayForTwoMinutes) {
  ExampleRun r("fault");
  r.copy.AppendToPlant("\n*=event\nat=" + std::to_string(kOutage) +
                       "\naction=unreachable\nfor=" + std::to_string(kOutageEnd - kOutage) + "\n");
  r.Start({"--ticks", std::to_string(kFaultTicks), "--refresh-at", std::to_string(kRefresh)});
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  for (const auto& [what, check] : std::initializer_list<std::pair<const char*, void (*)(const ExampleRun&)>>{
           {"watchdogs", WatchdogsShedTheMVsAndReportTheProcessor},
           {"other processor", TheOtherProcessorRunsOn},
           {"refresh", AfterTheRefreshTheColumnIsBackInService}}) {
    SCOPED_TRACE(what);
    check(r);
  }
}

}  // namespace
}  // namespace velmora
