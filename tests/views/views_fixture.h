// Records for the console's view tests: one application with two processors, the first holding two
// variable sets and one economic function.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "model/application_record.h"
#include "model/coded_values.h"

namespace velmora::testing_views {

class TwoProcessorApp : public ::testing::Test {
 protected:
  TwoProcessorApp() {
    CreateApplication(ctx);
    app = &ctx.apps[1];
    app->name = "Установка";
    p1 = &AddProcessor(*app, 1);
    p1->name = "P1";
    p2 = &AddProcessor(*app, 2);
    p2->name = "P2";
    AddVarSet(*p1, 1).name = "S1";
    AddVarSet(*p1, 2).name = "S2";
    AddEF(*p1, 1).name = "EF1";
    ctx.CurApp = 0;  // nothing selected yet
  }

  // A variable of processor 1 in the given role and mode; returns its number.
  int Var(uint8_t role, uint8_t mode = kModeActive) {
    const int n = AddVariable(*p1);
    TVar& v = p1->var(n);
    v.role = role;
    v.ActMode = v.ReqMode = mode;
    return n;
  }

  // Makes the variables members of set 1 (those in `essential` flagged) and rebuilds its role lists.
  TVarSet& Members(std::initializer_list<int> vars, std::initializer_list<int> essential = {}) {
    TVarSet& set = p1->varsets[1];
    for (int n : vars) {
      bool flag = false;
      for (int e : essential) flag = flag || e == n;
      AddMember(set, n, p1->var(n).Order, flag);
    }
    InitProcessorRecords(*p1);
    return set;
  }

  // Link 1 of processor 1: variable `var` read from tag `tag` of server definition 1.
  TVarLink& ReadLink(int var, const std::string& tag) {
    TVarLink& l = AddLink(*p1, 1);
    l.VarID = var;
    l.VarOrder = p1->var(var).Order;
    l.ServerID = 1;
    l.Tag = tag;
    l.LinkDir = 1;
    return l;
  }

  TContext ctx;
  TApp* app = nullptr;
  TProcessor* p1 = nullptr;
  TProcessor* p2 = nullptr;
};

}  // namespace velmora::testing_views
