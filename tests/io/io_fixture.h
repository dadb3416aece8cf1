// Shared set-up of the process I/O tests: a processor, a plant built from text, the access layer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "io/opc_backends.h"
#include "io/opc_objects.h"
#include "io/sim_backend.h"
#include "io/sim_plant_file.h"
#include "model/application_record.h"
#include "model/coded_values.h"

namespace velmora {

inline TimePoint TestStart() { return TimePoint{} + std::chrono::hours(24 * 365 * 30); }

// A processor of one application with "sim:unit" as server 1, the plant given as text.
class IoFixture : public ::testing::Test {
 protected:
  IoFixture() : clock_(TestStart()), access_(OpcBackendContext{clock_, notifier_, plants_, "plants"}) {
    CreateApplication(ctx_);
    app_ = &ctx_.apps[1];
    proc_ = &AddProcessor(*app_, 1);
  }

  // Starts the plant and makes it the one "sim:unit" connects to.
  void Plant(const std::string& text) {
    plant_ = std::make_shared<SimPlant>(ParsePlantText(text, "unit.plant"), clock_.now());
    plants_.Put(SimPlantPath("sim:unit", "plants"), plant_);
  }

  TServerEntry& Server(const std::string& name = "sim:unit", const std::string& alias = "Unit") {
    TServerEntry& s = AddServer(*proc_, proc_->ServerN() + 1);
    s.name = name;
    s.alias = alias;
    return s;
  }

  // A variable of the role with both modes given.
  int Var(uint8_t role, uint8_t act = kModeActive, uint8_t req = kModeActive) {
    const int n = AddVariable(*proc_);
    TVar& v = proc_->var(n);
    v.role = role;
    v.ActMode = act;
    v.ReqMode = req;
    return n;
  }

  TVarLink& Link(int var, const std::string& attr, const std::string& tag, uint8_t dir, int server = 1) {
    TVarLink& l = AddLink(*proc_, proc_->LinkN() + 1);
    l.VarID = var;
    l.VarOrder = proc_->vars.valid(var) ? proc_->var(var).Order : 0;
    l.ServerID = server;
    l.Tag = tag;
    l.Attr = attr;
    l.LinkDir = dir;
    return l;
  }

  TWDLink& WDLink(int var, const std::string& tag, const std::string& req, int server = 1) {
    TWDLink& w = AddWDLink(*proc_, proc_->WDNum() + 1);
    w.VarID = var;
    w.VarOrder = proc_->vars.valid(var) ? proc_->var(var).Order : 0;
    w.ServerID = server;
    w.Tag = tag;
    w.TagReqMode = req;
    return w;
  }

  void Refresh() { RefreshOpc(*proc_, env_); }
  TOpcGroup& Group(int server = 1) { return OpcServer(*proc_, server)->Group; }
  double Tag(const std::string& name) const { return plant_->Value(plant_->FindTag(name)); }
  void Advance(int seconds) { clock_.Advance(std::chrono::seconds(seconds)); }

  TContext ctx_;
  TApp* app_ = nullptr;
  TProcessor* proc_ = nullptr;
  ManualClock clock_;
  RecordingNotifier notifier_;
  SimPlantCache plants_;
  BackendOpcAccess access_;
  OpcEnv env_{access_, notifier_};
  std::shared_ptr<SimPlant> plant_;
};

}  // namespace velmora
