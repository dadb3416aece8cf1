// End-to-end tests of velmora-tool run: a small heater project on the plant simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tool.h"
#include "model/coded_values.h"
#include "model/project_file.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The heater: the feed setpoint FIC101.SP raises the outlet temperature rise TI201.PV by 0,8 a
// unit through a lag of 10 s; the DCS echoes the station's alive counter.
constexpr const char* kPlant = R"(*=plant
step=1
*=tag
name=FIC101.SP
value=50
*=tag
name=TI201.PV
value=40
*=response
from=FIC101.SP
to=TI201.PV
gain=0,8
tau=10
*=tag
name=WD.IsAlive
type=integer
*=tag
name=WD.ItIsAlive
type=integer
echo=WD.IsAlive
)";

// Application "Печь П-1", processor "Регулятор" cycling every second in control mode 1 with its
// alive counter echoed: feed FIC (maximised, written to the plant), temperature rise TI (read back,
// 35..50) with a model of the same response, and the load Q = 2 FIC computed by an economic
// function. Everything is in one set.
std::unique_ptr<TApp> HeaterProject() {
  auto app = std::make_unique<TApp>();
  app->name = "Печь П-1";
  TProcessor& p = AddProcessor(*app, 1);
  p.name = "Регулятор";
  p.ProcPeriod = 1.0 / 60;
  p.ControlMode = 1;

  const auto var = [&](const char* name, uint8_t role, double value, double lo, double hi) -> TVar& {
    TVar& v = p.var(AddVariable(p));
    v.name = name;
    v.role = role;
    v.ProcValue = v.CalcValue = v.CorrValue = v.SSvalue = v.InitValue = value;
    v.ControlMin = lo;
    v.ControlMax = hi;
    return v;
  };
  TVar& fic = var("FIC", kMV, 50, 40, 70);
  fic.MoveControl = true;
  fic.MaxMoveUp = fic.MaxMoveDown = 1;
  fic.OptimizationDirect = kOptMax;
  TVar& ti = var("TI", kCV, 40, 35, 50);
  TVar& q = var("Q", kPOV, 100, -1000, 1000);

  TVarSet& set = AddVarSet(p, 1);
  set.name = "Основной";
  set.order = 1;
  for (const TVar* v : {&fic, &ti, &q}) AddMember(set, v->Order, v->Order);
  set.MV = {fic.Order};
  set.CV = {ti.Order};
  set.POV = {q.Order};

  TEF& load = AddEF(p, 1);
  load.name = "Нагрузка";
  ResizeTerms(load, 1);
  load.PVID = {fic.Order};
  load.PVorder = {fic.Order};
  load.K = {2};
  load.outputID = load.OutputOrder = q.Order;

  TTuning& m = AddModel(p, 1);
  m.order = 1;
  m.AssociatedVSID = m.AssociatedVSOrder = 1;
  ResizeModel(m, 1, 1);
  m.HVID = m.HVOrder = {fic.Order};
  m.VVID = m.VVOrder = {ti.Order};
  m.Ctrl.at(1, 1) = 1;
  TTransferFunction& cell = m.cells.at(1, 1);
  cell.typ = kCellTransfer;
  cell.inputID = cell.inputOrder = fic.Order;
  cell.outputID = cell.OutputOrder = ti.Order;
  cell.k = 0.8;
  cell.num = "1";
  cell.denum = "10 1";

  AddServer(p, 1) = {"sim:heater", "Печь"};
  p.WDServerID = 1;
  p.IsAliveTag = "WD.IsAlive";
  p.ItIsAliveTag = "WD.ItIsAlive";
  p.AliveTime = 2;
  const auto link = [&](const TVar& v, const char* tag, uint8_t dir) {
    TVarLink& l = AddLink(p, p.LinkN() + 1);
    l.VarID = l.VarOrder = v.Order;
    l.ServerID = 1;
    l.Tag = tag;
    l.LinkDir = dir;
  };
  link(fic, "FIC101.SP", kLinkWriteTag);
  link(ti, "TI201.PV", kLinkReadTag);
  return app;
}

std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

double Number(const std::string& text) {
  std::string dotted = text;
  for (char& c : dotted)
    if (c == ',') c = '.';
  return std::stod(dotted);
}

class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    fs::create_directories(dir_ / "work");
    project_ = (dir_ / "heater.flt").string();
    WriteProjectFile(*HeaterProject(), project_);
    std::ofstream(dir_ / "heater.plant") << kPlant;
  }
  test::ScratchDir scratch_{"run"};
  const fs::path dir_ = scratch_.path();
  std::string project_;
};

TEST_F(RunTest, BringsTheProjectIntoServiceAndReportsEveryCycle) {
  const std::string optlog = (dir_ / "opt.log").string();
  const auto r = RunTool({"run", project_, "--fast", "--activate", "--ticks", "300", "--workdir",
                          (dir_ / "work").string(), "--optlog", optlog});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // The message-list lines of the OPC connection come between the cycle lines.
  std::vector<std::vector<std::string>> cycles, report;
  for (auto& row : Rows(r.out)) {
    if (row.size() == 1 && row[0].rfind("list: ", 0) == 0) continue;
    (row.size() >= 4 && std::count(row[0].begin(), row[0].end(), '/') == 0 ? cycles : report).push_back(row);
  }
  ASSERT_EQ(cycles.size(), 300u) << r.out;  // a period of one second: a cycle every tick
  const std::regex when(R"(\d\d\.\d\d\.\d{4} (\d{1,2}):(\d\d):(\d\d))");
  int last = -1;
  for (const auto& c : cycles) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(c[0], m, when)) << c[0];
    const int second = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
    if (last >= 0) {
      EXPECT_EQ((second - last + 86400) % 86400, 1) << c[0];  // the clock advances a second a tick
    }
    last = second;
    EXPECT_EQ(c[1], "Печь П-1/Регулятор");
  }
  EXPECT_EQ(cycles.front()[2], ProcStatusText(0));
  EXPECT_EQ(cycles.front()[3], "0");               // nothing in service at first
  EXPECT_EQ(cycles.back()[2], ProcStatusText(1));  // the alive counter is echoed in time
  EXPECT_EQ(cycles.back()[3], "3");                // all three variables at the end
  // Then the MV and the CV, each with its value and planned steady state (the POV has none).
  ASSERT_EQ(cycles.back().size(), 6u);
  EXPECT_EQ(cycles.front()[4], "FIC=50>50(off)");
  EXPECT_EQ(cycles.back()[4].rfind("FIC=", 0), 0u);
  EXPECT_EQ(cycles.back()[5].rfind("TI=", 0), 0u);
  EXPECT_EQ(cycles.back()[5].find("(off)"), std::string::npos);

  ASSERT_EQ(report.size(), 4u) << r.out;
  // The processor is Active (so is its application) with all its variables Active (so is their set).
  EXPECT_EQ(report[0], (std::vector<std::string>{"Печь П-1/Регулятор", ProcStatusText(1),
                                                 ModeText(kModeActive), "100"}));
  std::map<std::string, std::vector<std::string>> vars;
  for (std::size_t i = 1; i < report.size(); ++i) {
    ASSERT_EQ(report[i].size(), 7u) << report[i][0];
    vars[report[i][0]] = report[i];
    EXPECT_EQ(report[i][2], ModeText(kModeActive)) << report[i][0];
    EXPECT_EQ(report[i][3], VarStatusText(kVarStatusOk)) << report[i][0];
  }
  const auto& fic = vars.at("Печь П-1/Регулятор/FIC");
  const auto& ti = vars.at("Печь П-1/Регулятор/TI");
  const auto& q = vars.at("Печь П-1/Регулятор/Q");
  EXPECT_EQ(fic[1], RoleText(kMV));
  EXPECT_EQ(ti[1], RoleText(kCV));
  EXPECT_EQ(q[1], RoleText(kPOV));

  // Feed maximised until the temperature rise reaches its high limit: 50 at a feed of 62,5 (the
  // calibration may shift the plan by a hair). The feed went to the plant and the temperature, its
  // ProcValue, came back from it.
  EXPECT_NEAR(Number(fic[4]), 62.5, 0.05);
  EXPECT_EQ(fic[4], fic[5]);
  EXPECT_NEAR(Number(ti[4]), 50, 0.05);
  EXPECT_NEAR(Number(ti[5]), 50, 0.05);
  EXPECT_NEAR(Number(ti[6]), 50, 0.01);
  // The function is Active: it computes the load from the feed.
  EXPECT_NEAR(Number(q[5]), 2 * Number(fic[4]), 0.1);

  std::ifstream log(optlog);
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str().rfind("============ ", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("Itog:   V:62,5 50 125 "), std::string::npos) << text.str();  // the first plan
  EXPECT_TRUE(fs::exists(dir_ / "work" / "applog.log"));
}

// The temperature's tag reads Bad on the plant for a minute: after timeLimit cycles without a Good read
// the CV is shed with "Плохое соединение"; once the tag is Good and the operator asks again, it is back.
TEST_F(RunTest, ACVWhoseTagGoesBadIsShedAfterItsTimeLimitAndComesBack) {
  std::ofstream(dir_ / "heater.plant", std::ios::app) << "*=event\nat=100\naction=quality\ntag=TI201.PV\n"
                                                        "value=bad\nfor=60\n";
  const auto run = [&](int time_limit, int ticks) {
    auto app = HeaterProject();
    app->proc(1).var(2).timeLimit = time_limit;
    WriteProjectFile(*app, project_);
    const auto r = RunTool({"run", project_, "--fast", "--activate", "--ticks", std::to_string(ticks),
                            "--refresh-at", "180", "--workdir", (dir_ / "work").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  };
  // The first cycle (1-based) in which TI is out of service after having been in it.
  const auto shed_cycle = [](const std::string& out) {
    int n = 0;
    bool was_on = false;
    for (const auto& row : Rows(out)) {
      if (row.size() < 6 || row[5].rfind("TI=", 0) != 0) continue;
      ++n;
      const bool off = row[5].find("(off)") != std::string::npos;
      if (was_on && off) return n;
      was_on = was_on || !off;
    }
    return 0;
  };
  const auto ti_report = [](const std::string& out) {
    for (const auto& row : Rows(out))
      if (row.size() == 7 && row[0] == "Печь П-1/Регулятор/TI") return row;
    return std::vector<std::string>{};
  };

  const int shed = shed_cycle(run(5, 170));  // the tag is Bad from about cycle 100 to 160
  ASSERT_GT(shed, 100);
  EXPECT_EQ(shed_cycle(run(10, 170)), shed + 5);  // five more bad reads allowed, five cycles later

  const auto at_shed = ti_report(run(5, shed));
  ASSERT_FALSE(at_shed.empty());
  EXPECT_EQ(at_shed[2], ModeText(kModeInactive));
  EXPECT_EQ(at_shed[3], VarStatusText(kVarStatusBadConnection));

  const auto back = ti_report(run(5, 300));  // asked again at cycle 180, with the tag Good again
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back[2], ModeText(kModeActive));
  EXPECT_EQ(back[3], VarStatusText(kVarStatusOk));
}

// --trace prints the debug trace on stderr; without it stderr stays empty (see above).
TEST_F(RunTest, TracePrintsTheDebugTraceOnStderr) {
  const auto r = RunTool({"run", project_, "--fast", "--activate", "--ticks", "10", "--trace", "--workdir",
                          (dir_ / "work").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("trace: Item value read synchronously\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("trace: Item  value written synchronously\n"), std::string::npos) << r.err;
}

TEST_F(RunTest, MissingProjectFileFailsWithItsName) {
  const std::string missing = (dir_ / "missing.flt").string();
  const auto r = RunTool({"run", missing, "--fast", "--ticks", "3", "--workdir", (dir_ / "work").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, missing + ": cannot open the file: No such file or directory\n");
}

}  // namespace
}  // namespace velmora
