// Shared by the archive benchmarks: a temporary folder and a processor of full size bound to an archive in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "history/archive_writer.h"
#include "model/coded_values.h"
#include "model/processor_record.h"

namespace velmora::bench {

namespace fs = std::filesystem;

inline fs::path TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "velmora_arc_bench_XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
}

// A processor of 100 variables (25 per role) with a 10 x 20 model, two sets and two economic
// functions; every real holds a value with all its digits and the CVs and MVs a full trajectory.
inline std::unique_ptr<TProcessor> BigProcessor(const fs::path& dir) {
  auto p = std::make_unique<TProcessor>();
  p->name = "Unit1";
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> real(-1000, 1000);
  const uint8_t roles[] = {kCV, kMV, kDV, kPOV};
  for (int i = 0; i < 100; ++i) {
    TVar& v = p->var(AddVariable(*p));
    v.role = roles[i % 4];
    for (double* f : {&v.ProcValue, &v.CalcValue, &v.CorrValue, &v.SSvalue, &v.SV, &v.EV, &v.ProcAverage,
                      &v.CalcAverage, &v.CorrAverage, &v.predictionValue, &v.innovation, &v.MVOutput})
      *f = real(rng);
    if (v.role == kCV || v.role == kMV) {
      v.Trajectory.resize(100);
      for (double& x : v.Trajectory) x = real(rng);
    }
  }
  for (int s = 1; s <= 2; ++s) {
    TVarSet& set = AddVarSet(*p, s);
    for (int m = 1; m <= 50; ++m) AddMember(set, m, m);
  }
  for (int e = 1; e <= 2; ++e) ResizeTerms(AddEF(*p, e), 5);
  TTuning& model = AddModel(*p, 1);
  ResizeModel(model, 10, 20);
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 20; ++c) {
      model.cells.at(r, c).k = real(rng);
      model.cells.at(r, c).output = real(rng);
      model.cells.at(r, c).num = "1 2";
    }
  init(p->archive, dir, p->name, *p);
  rewriteArch(p->archive);
  return p;
}

}  // namespace velmora::bench
