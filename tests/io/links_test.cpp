// Tests of link processing in the read stage and of the link value texts.
#include "io/links.h"

#include <gtest/gtest.h>

#include "io_fixture.h"
#include "model/errors.h"
#include "model/variable_record.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

class LinksTest : public IoFixture {
 protected:
  LinksTest() {
    source_ = &AddProcessor(*app_, 2);
    src_var_ = AddVariable(*source_);
    source_->var(src_var_).ProcValue = 12.3456;
  }

  // A link of this processor reading the source processor's variable.
  TVarLink& FromSource(int var, const std::string& attr, const std::string& input_attr = "Value") {
    TVarLink& l = Link(var, attr, "", kLinkReadVar);
    l.ServerID = source_->Order;
    l.InputVarID = src_var_;
    l.InputAttr = input_attr;
    return l;
  }

  TProcessor* source_ = nullptr;
  int src_var_ = 0;
};

// Whatever its attribute and whether or not a read took place, a DV's read link copies ProcValue.
TEST_F(LinksTest, ReadLinkOfADVCopiesProcValueEveryCycle) {
  const int dv = Var(kDV), cv = Var(kCV);
  proc_->var(dv).ProcValue = 4;
  proc_->var(cv).ProcValue = 4;
  Link(dv, "ControlMin", "DV.LO", kLinkReadTag);
  Link(cv, "Value", "CV.PV", kLinkReadTag);
  for (double v : {4.0, 6.5}) {
    proc_->var(dv).ProcValue = v;
    ProcessLinks(*app_, *proc_);
    EXPECT_EQ(proc_->var(dv).SSvalue, v);
    EXPECT_EQ(proc_->var(dv).CalcValue, v);
  }
  EXPECT_NE(proc_->var(cv).SSvalue, 4);
}

TEST_F(LinksTest, LinkFromAnotherProcessorCarriesEveryDigit) {
  const int v = Var(kCV);
  TVarLink& l = FromSource(v, "SSValue");
  ProcessLinks(*app_, *proc_);
  EXPECT_EQ(proc_->var(v).SSvalue, 12.3456);
  EXPECT_EQ(l.ReadText, "12,3456");
  EXPECT_EQ(RefreshLinkValues(*proc_), std::vector<std::string>{"12,3456"});

  source_->var(src_var_).ProcValue = 12345.6;
  ProcessLinks(*app_, *proc_);
  EXPECT_EQ(proc_->var(v).SSvalue, 12345.6);
  EXPECT_EQ(l.ReadText, "1,23456E04");
}

// A source that is not there leaves the receiving attribute as it was and the text at "-".
TEST_F(LinksTest, MissingSourceTouchesNothing) {
  const int v = Var(kCV);
  proc_->var(v).SSvalue = 1;
  FromSource(v, "SSValue").ServerID = 99;     // no processor of that Order
  FromSource(v, "SSValue").InputVarID = 5;    // no such source variable
  FromSource(v, "SSValue", "Foo");            // no such source attribute
  FromSource(v, "SSValue").VarID = 42;        // no such receiving variable
  for (TVarLink& l : proc_->links) l.ReadText = "old";
  ProcessLinks(*app_, *proc_);
  EXPECT_EQ(proc_->var(v).SSvalue, 1);
  EXPECT_EQ(RefreshLinkValues(*proc_), (std::vector<std::string>{"-", "-", "-", "-"}));
}

TEST_F(LinksTest, AConversionErrorEndsTheLinkPass) {
  const int a = Var(kCV), b = Var(kCV);
  FromSource(a, "priority");  // 12,3456 is no integer
  FromSource(b, "SSValue");
  proc_->var(b).SSvalue = 1;
  EXPECT_THROWS_MESSAGE(ProcessLinks(*app_, *proc_), ConversionError,
                        test::Exactly("'12,3456' is not a valid integer value"));
  EXPECT_EQ(proc_->links[0].ReadText, "-");
  EXPECT_EQ(proc_->var(b).SSvalue, 1);
}

TEST_F(LinksTest, ValueColumnShowsWrittenTextForWritesAndReadTextOtherwise) {
  const int v = Var(kCV);
  for (uint8_t dir : {kLinkWriteTag, kLinkReadTag, kLinkReadVar}) {
    TVarLink& l = Link(v, "Value", "T", dir);
    l.WrittenText = "w" + std::to_string(dir);
    l.ReadText = "r" + std::to_string(dir);
  }
  EXPECT_EQ(RefreshLinkValues(*proc_), (std::vector<std::string>{"w0", "r1", "r2"}));
}

}  // namespace
}  // namespace velmora
