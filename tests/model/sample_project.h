// A sample application that fills every section and list of the project file, with Cyrillic texts.
#pragma once

#include <memory>

#include "model/application_record.h"
#include "model/coded_values.h"

namespace velmora::testing {

// Every field is derived from seed, so each model cell differs. For example, seed 23 gives inputID
// 23, outputID 24, timeDelay 3 and kCellTransfer (odd seed), KFunction false (23 % 3 == 2) and an
// empty expression. Seed 12 gives kCellAlgebraic, KFunction true and the Cyrillic expression text.
inline void FillCell(TTransferFunction& cell, int seed) {
  cell.inputID = seed;
  cell.outputID = seed + 1;
  cell.inputOrder = seed + 2;
  cell.OutputOrder = seed + 3;
  cell.dispersion = 0.125 * seed;
  cell.freq = 2.5;
  cell.timeDelay = seed % 4;
  cell.k = -0.75 * seed;
  cell.c = 1E-6;
  cell.typ = seed % 2 ? kCellTransfer : kCellAlgebraic;
  // The numbers are written with a comma decimal and separated by spaces.
  cell.num = "1 0,5";
  cell.denum = "10 1";
  cell.KFunction = seed % 3 == 0;
  cell.initial = "0 0";
  cell.expression.source = seed % 2 ? "" : "$Расход*2 >= 1";
}

// Texts include a Cyrillic name, a degree sign and a number-bearing comment. Odd n gives io kKindB
// and even n gives kKindCalc, so both kinds appear among the four variables.
inline void FillVariable(TVar& v, int n, uint8_t role) {
  v.name = "Переменная №" + std::to_string(n);
  v.unitstr = "°C";
  v.comment = "Температура верха колонны; датчик ТИ-" + std::to_string(100 + n);
  v.role = role;
  v.io = n % 2 ? kKindB : kKindCalc;
  v.LimitMin = -12.5;
  v.LimitMax = 1E4;
  v.Kalman = 0.2;
  v.ProcValue = 1.25 * n;
  v.SSdetected = true;
  v.LabMode = true;
  v.ActMode = kModeStandby;
  v.priority = n;
}

// Two processors; the first holds two sets, two servers, two links, a watchdog link, two functions,
// a 2 x 3 model and an empty one, four variables and table-import settings; the second one variable.
inline std::unique_ptr<TApp> SampleProject() {
  // The application is created on the heap and the caller owns it through the returned pointer.
  auto app = std::make_unique<TApp>();
  app->name = "Установка АВТ-6";
  app->comment = "Вакуумный блок: модель = 2; ver. 3";
  app->timeStep = 0.5;
  app->timeCounter = 12;
  app->timeSave = 3;
  app->CurTime = 1234.5;
  app->SimMode = false;
  app->GoApp = true;
  app->runN = 7;
  app->status = 1;
  app->ActMode = kModeInactive;
  app->ReqMode = kModeStandby;
  app->PacketGo = false;

  TProcessor& p = AddProcessor(*app, 1);
  p.name = "Колонна К-1";
  p.comment = "Ректификация";
  p.status = 2;
  p.ActMode = kModeStandby;
  p.ProcPeriod = 0.5;
  p.ProcPeriodSteps = 30;
  p.VesCV = 12.5;
  p.KPIPr = 66.67;
  p.InitInnoToZero = true;
  p.ReCalcOn = true;
  p.OPCrefresh = false;
  p.ControlMode = 1;
  p.VSID = 1;
  p.VSOrder = 1;
  p.Penalty = 15;
  p.MVindex = 1;
  p.CVindex = 2;
  p.DVindex = 3;
  p.POVindex = 4;
  p.CurVSID = 1;
  p.CurMVN = 1;
  p.CurCVN = 1;
  p.CurDVN = 1;
  p.IsAliveTag = "K1.Alive";
  p.ItIsAliveTag = "Тег жизни";
  p.WDServerID = 1;
  p.AliveTime = 2.5;
  p.HasXLSfile = true;
  p.XLSfileName = "Данные лаборатории.xlsx";
  // The column count is set to 3 to match the three entries assigned below to XLSID, XLSOrder and
  // XLStablI.
  SetXLSColumnCount(p, 3);
  p.XLSID = {1, 2, 3};
  p.XLSOrder = {1, 2, 4};
  p.XLStablI = {5, 6, 7};
  p.XLSrows = 100;
  p.XLScols = 8;
  p.XLStitlerow = 1;
  p.XLSDataRow = 2;

  // Variables 1..4 get the roles CV, MV, DV and POV in that order, which the set's CV, MV, DV and
  // POV lists below refer to by number.
  const uint8_t roles[] = {kCV, kMV, kDV, kPOV};
  // AddVariable returns the new number, so the variable is filled in place through p.var.
  for (int n = 1; n <= 4; ++n) FillVariable(p.var(AddVariable(p)), n, roles[n - 1]);

  TVarSet& set = AddVarSet(p, 1);
  set.name = "Основной набор";
  set.order = 1;
  set.KPIVS = 66.67;
  set.VSEssential = 1;
  set.ActMode = kModeStandby;
  // Members 1..4 have orders equal to their ids, and only the odd ones, 1 and 3, are essential.
  for (int n = 1; n <= 4; ++n) AddMember(set, n, n, n % 2 == 1);
  set.CV = {1};
  set.MV = {2};
  set.DV = {3};
  set.POV = {4};
  // The second set keeps no members, so an empty member list is part of the sample.
  TVarSet& empty_set = AddVarSet(p, 2);
  empty_set.order = 2;

  // AddServer returns a reference, which is assigned from a two-field brace list of address and
  // description.
  AddServer(p, 1) = {"sim:Колонна", "Симулятор"};
  AddServer(p, 2) = {"opc.tcp://host:4840", "Сервер ОРС"};

  TVarLink& read = AddLink(p, 1);
  read.Tag = "K1.TI101.PV";
  read.VarID = 1;
  read.VarOrder = 1;
  read.ServerID = 1;
  read.Attr = "ProcValue";
  // Link 2 uses LinkDir 2 and names an input variable (1, CorrValue) besides its own variable 3
  // and server 2.
  TVarLink& between = AddLink(p, 2);
  between.LinkDir = 2;
  between.LinkHealth = 1;
  between.VarID = 3;
  between.VarOrder = 3;
  between.ServerID = 2;
  between.InputVarID = 1;
  between.InputVarOrder = 1;
  between.InputAttr = "CorrValue";

  TWDLink& wd = AddWDLink(p, 1);
  wd.Tag = "WD.MV1";
  wd.TagReqMode = "WD.MV1.Запрос";
  wd.VarID = 2;
  wd.VarOrder = 2;
  wd.ServerID = 1;
  wd.Action = kWDShedController;
  wd.Value = 3;

  // ResizeTerms sizes the three-term lists before PVID, PVorder, K and Ctrl are assigned three
  // entries each. K mixes a negative and a very small coefficient.
  TEF& linear = AddEF(p, 1);
  linear.name = "Качество";
  linear.outputID = 4;
  linear.OutputOrder = 4;
  linear.output = 3.25;
  linear.c = 0.5;
  linear.OptimizationDirect = kOptMax;
  ResizeTerms(linear, 3);
  linear.PVID = {1, 2, 3};
  linear.PVorder = {1, 2, 3};
  linear.K = {1.5, -0.25, 1E-7};
  linear.Ctrl = {1, 0, 1};
  // The second function is an expression type with source text and no terms.
  TEF& formula = AddEF(p, 2);
  formula.typ = kEFExpression;
  formula.expression.source = "IF($Var1 >= 10, $Var2 == 1, 0)";

  TTuning& model = AddModel(p, 1);
  model.name = "Модель колонны";
  model.order = 1;
  model.AssociatedVSID = 1;
  model.AssociatedVSOrder = 1;
  model.IRegulatorOn = true;
  model.CorrectorOn = true;
  // The model is sized 2 x 3 before its tables are filled through at(r, c).
  ResizeModel(model, 2, 3);
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) {
      // Ctrl is (r + c) % 3, which gives 2 0 1 in row 1 and 0 1 2 in row 2.
      model.Ctrl.at(r, c) = static_cast<uint8_t>((r + c) % 3);
      // Kmodel is 0.5r - c, which gives -0.5 -1.5 -2.5 and 0 -1. Cell (2, 3) is the exception and
      // holds 2100000000.0 instead of -2.
      model.Kmodel.at(r, c) = r == 2 && c == 3 ? 2100000000.0 : 0.5 * r - c;
      // Cell seeds run 11..13 and 21..23, so both parities and both KFunction values occur.
      FillCell(model.cells.at(r, c), 10 * r + c);
    }
  // T and HVID have one entry per row (2), while K0, KK and VVID have one per column (3), which
  // matches how ResizeModel sizes these tables.
  model.T = {1, 2};
  model.K0 = {0, 0.5, 1};
  model.KK = {1, 1, 0.25};
  model.HVID = {2, 3};
  model.HVOrder = {2, 3};
  model.VVID = {1, 4, 1};
  model.VVOrder = {1, 4, 1};
  model.MVI = {1};
  model.CVI = {1, 3};
  model.DVI = {2};
  FillCell(model.MVFilter1[0], 7);
  model.MVFilter1[0].KFunction = false;  // not saved with the MV filters
  // The second model stays at its defaults with no rows or columns.
  TTuning& no_cells = AddModel(p, 2);
  no_cells.order = 2;

  // The second processor is added at number 2 and holds a single CV variable.
  TProcessor& q = AddProcessor(*app, 2);
  q.name = "Процессор 2";
  FillVariable(q.var(AddVariable(q)), 1, kCV);
  return app;
}

}  // namespace velmora::testing
