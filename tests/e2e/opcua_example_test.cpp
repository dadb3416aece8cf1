// End-to-end run of the OPC UA example (examples/opcua) against its node-opcua plant.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "e2e/run_output.h"
#include "e2e/run_tool.h"
#include "opcua/plant_process.h"
#include "support/scratch_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::PlantProcess;

constexpr const char* kUnit = "Нагреватель/Unit";
constexpr const char* kExampleServer = "opc.tcp://127.0.0.1:4841/plant";

// The example project in a fresh folder, its server name pointed at the test's plant.
fs::path CopyExampleFor(const PlantProcess& plant, const fs::path& dir) {
  std::string text = velmora::testing::ReadFile(fs::path(VELMORA_SOURCE_DIR) / "examples" / "opcua" / "heater.flt");
  const auto at = text.find(kExampleServer);
  if (at == std::string::npos) return {};
  text.replace(at, std::string(kExampleServer).size(), plant.Url());
  const fs::path project = dir / "heater.flt";
  std::ofstream(project, std::ios::binary) << text;
  return project;
}

// The controller writes its MV setpoints to the plant and reads back what the plant makes of them:
// FIC101_PV is the plant's flow following the FIC101 setpoint the station wrote.
TEST(OpcUaExample, RunMovesValuesBothWays) {
  VELMORA_NEEDS_NODE();
  // The plant runs 30 times faster than the clock, so a fast run sees it respond.
  PlantProcess plant({"--tags", (fs::path(VELMORA_SOURCE_DIR) / "examples" / "opcua" / "plant.json").string(),
                      "--speed", "30"});
  std::string error;
  ASSERT_TRUE(plant.Start(error)) << error;
  const test::ScratchDir scratch("e2e-opcua");
  const fs::path dir = scratch.path();
  const fs::path project = CopyExampleFor(plant, dir);
  ASSERT_FALSE(project.empty()) << "the example's server name is not " << kExampleServer;

  const auto r = RunTool({"run", project.string(), "--fast", "--activate", "--ticks", "900", "--workdir",
                          dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto out = e2e::ParseRunOutput(r.out);
  const auto cycles = out.Of(kUnit);
  ASSERT_EQ(cycles.size(), 150u);  // a cycle every 6 ticks
  const auto& last = cycles.back();
  EXPECT_EQ(last.status, "Включен");
  EXPECT_EQ(last.active, 6);

  // Written: the product starts above its range, so the controller cuts the flow from 50.
  const double flow = last.at("FIC101").value;
  EXPECT_LT(flow, 45);
  // Read back: the plant's measured flow has followed the setpoint.
  const double measured = e2e::Real(out.report.at(std::string(kUnit) + "/FIC101_PV").at(4));
  EXPECT_NEAR(measured, flow, 2);
  // And the product temperature the plant computes from it has moved.
  std::set<double> temperatures;
  for (const auto& c : cycles) temperatures.insert(c.at("TI103").value);
  EXPECT_GT(temperatures.size(), 3u);
  EXPECT_LT(last.at("TI103").value, 349.5);
  // The watchdog counter echoed by the plant kept the processor healthy all along.
  EXPECT_EQ(r.out.find("Ошибка сторожа процессора!"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace velmora
