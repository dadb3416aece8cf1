// Tests of the model matrix (texts, colours, sizes, double clicks), the model cell editor with its
// apply found again by identity, the priority dialog and the economic-function term dialog.
#include "views/model_matrix.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "history/audit_log.h"
#include "support/audited_folder.h"
#include "views/ef_term_dialog.h"
#include "views/model_cell_editor.h"
#include "views/priority_dialog.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;
using testing_views::TwoProcessorApp;

// Processor 1 with MV "FC1" and DV "TF1" as inputs and CV "TI1" as the output of model "Column".
class ModelTest : public TwoProcessorApp, protected test::AuditedFolder {
 protected:
  // Builds one model on processor 1 with two inputs, MV then DV, and one output, CV. HVOrder and
  // VVOrder copy each variable's Order into the same positions as HVID and VVID. The refusal test
  // further down removes the MV so that the row no longer matches.
  ModelTest() {
    mv = Named(Var(kMV), "FC1");
    dv = Named(Var(kDV), "TF1");
    cv = Named(Var(kCV), "TI1");
    model = &AddModel(*p1, 1);
    model->name = "Column";
    model->order = 7;
    // Two input rows by one output column; cells and Ctrl are read from 1, so (1,1) is the MV to
    // CV link and (2,1) the DV to CV link.
    ResizeModel(*model, 2, 1);
    model->HVID = {mv, dv};
    model->HVOrder = {p1->var(mv).Order, p1->var(dv).Order};
    model->VVID = {cv};
    model->VVOrder = {p1->var(cv).Order};
    TTransferFunction& lin = model->cells.at(1, 1);
    lin.typ = kCellLinear;
    lin.k = 2.5;
    lin.c = 0.125;
    // Ctrl 1 is what the matrix paints kControlLinkColour; 2 gives kPredictionLinkColour, and
    // (2,1) stays 0 and white.
    model->Ctrl.at(1, 1) = 1;
    // These priorities surface in the matrix's extra column for inputs and extra row for outputs.
    p1->var(mv).priority = 3;
    p1->var(cv).priority = 5;
  }

  // Returns the variable number unchanged, so each member below is set up and captured in one
  // assignment.
  int Named(int n, const char* name) {
    p1->var(n).name = name;
    return n;
  }

  // Numbers handed out by Var(role) in the constructor; the model pointer refers into p1's models.
  int mv = 0, dv = 0, cv = 0;
  TTuning* model = nullptr;
};

// Fields are joined by ';' with a decimal comma and a trailing ';'. SplitCellLines drops the empty
// piece after the last ';'. When K is a function, K prints as F(x) and c is appended after the
// final ';' with no ';' of its own.
TEST(MatrixCellTextTest, EachKindAndTheLinesItIsDrawnAs) {
  TTransferFunction cell;
  EXPECT_EQ(MatrixCellText(cell), "");
  cell.typ = kCellLinear;
  // A third prints with ten decimals, "0,3333333333", so the cell text keeps more digits than a
  // rounded display.
  cell.k = 1.0 / 3;
  cell.c = -2;
  EXPECT_EQ(MatrixCellText(cell), "Gain;K=0,3333333333;a=-2;");
  EXPECT_EQ(SplitCellLines(MatrixCellText(cell)), (std::vector<std::string>{"Gain", "K=0,3333333333", "a=-2"}));
  cell.typ = kCellTransfer;
  cell.k = 1.5;
  cell.num = "5,2 1";
  cell.denum = "10 1";
  cell.timeDelay = 3;
  EXPECT_EQ(MatrixCellText(cell), "W(s);K=1,5;NUM=5,2 1;DENUM=10 1;tau=3;");
  cell.KFunction = true;
  cell.c = 0.5;
  EXPECT_EQ(MatrixCellText(cell), "W(s);K=F(x);NUM=5,2 1;DENUM=10 1;tau=3;0,5");
  EXPECT_EQ(SplitCellLines(MatrixCellText(cell)).back(), "0,5");
  cell.typ = kCellEquality;
  EXPECT_EQ(MatrixCellText(cell), "=;");
  cell.typ = kCellAlgebraic;
  cell.expression.source = "FC1*2";
  EXPECT_EQ(MatrixCellText(cell), "Y=FC1*2;");
}

// Row 0 and column 0 are headers, and the last row and last column hold priorities. Two inputs
// therefore give 4 rows and one output gives 3 columns. Header and priority rows are 40 high, link
// rows 110; link columns are 110 wide and the priority column 80.
TEST_F(ModelTest, MatrixHeadersColoursPriorityAndSizes) {
  const ModelMatrix m = BuildModelMatrix(*p1, 1);
  EXPECT_EQ(m.models, std::vector<std::string>{"Column"});
  ASSERT_EQ(m.rows, 4);
  ASSERT_EQ(m.cols, 3);
  EXPECT_EQ(m.at(0, 1).lines, std::vector<std::string>{"TI1"});
  // The output header and each input header carry a colour by the variable's role, CV, MV or DV.
  EXPECT_EQ(m.at(0, 1).colour, (Rgb{224, 255, 224}));
  EXPECT_EQ(m.at(1, 0).colour, (Rgb{255, 255, 224}));
  EXPECT_EQ(m.at(2, 0).colour, (Rgb{224, 224, 255}));
  EXPECT_EQ(m.at(1, 1).colour, kControlLinkColour);
  // Ctrl is 0 on the DV link, so the cell is white whatever its kind.
  EXPECT_EQ(m.at(2, 1).colour, kMatrixWhite);
  EXPECT_EQ(m.at(0, 2).lines, std::vector<std::string>{"priority"});
  // Input priorities sit in column 2 beside their row, output priorities in row 3 under their
  // column.
  EXPECT_EQ(m.at(1, 2).lines, std::vector<std::string>{"3"});
  EXPECT_EQ(m.at(3, 1).lines, std::vector<std::string>{"5"});
  EXPECT_EQ(m.at(3, 1).colour, kPriorityColour);
  EXPECT_EQ(m.rowHeights, (std::vector<int>{40, 110, 110, 40}));
  EXPECT_EQ(m.colWidths, (std::vector<int>{110, 110, 80}));
  // Setting Ctrl to 2 on the DV link turns that cell to the prediction colour on the next build.
  model->Ctrl.at(2, 1) = 2;
  EXPECT_EQ(BuildModelMatrix(*p1, 1).at(2, 1).colour, kPredictionLinkColour);

  struct Case {
    int r, c;
    MatrixTarget target;
  };
  // A link cell opens the editor, a priority cell opens its priority dialog, and headers and the
  // corner where the priority row meets the priority column do nothing.
  for (const Case& k : {Case{1, 1, MatrixTarget::CellEditor}, Case{2, 2, MatrixTarget::InputPriority},
                        Case{3, 1, MatrixTarget::OutputPriority}, Case{3, 2, MatrixTarget::Nothing},
                        Case{0, 0, MatrixTarget::Nothing}, Case{0, 1, MatrixTarget::Nothing}})
    EXPECT_EQ(MatrixDoubleClick(m, k.r, k.c, Role::Administrator).target, k.target) << k.r << "," << k.c;
  // An Operator's double click on a link cell opens nothing.
  EXPECT_EQ(MatrixDoubleClick(m, 1, 1, Role::Operator).target, MatrixTarget::Nothing);
}

// Arguments are the model, input row and output column. The title joins the input and output
// names, numbers come back with a decimal comma, and no expression check has been run yet.
TEST_F(ModelTest, CellEditorOpensWithTheStoredValues) {
  const CellEditor e = OpenCellEditor(*p1, 1, 1, 1);
  EXPECT_EQ(e.title, "Параметры связи  FC1 -> TI1");
  EXPECT_EQ(e.kind, LinkKind::Linear);
  EXPECT_EQ(e.k, "2,5");
  EXPECT_EQ(e.c, "0,125");
  EXPECT_TRUE(e.control);
  EXPECT_TRUE(e.controlShown);
  EXPECT_EQ(e.checkResult, "Проверка не проведена");
  // Opening a DV's cell must leave its Ctrl at 0.
  EXPECT_FALSE(OpenCellEditor(*p1, 1, 2, 1).controlShown) << "a DV input hides the control box";
  EXPECT_EQ(model->Ctrl.at(2, 1), 0) << "only an MV's empty cell becomes a control link";
}

// Choosing no link empties the cell and clears its control flag. The audit row names both the old
// and new kinds. NeedsInit is raised so the application is set up again.
TEST_F(ModelTest, NoLinkOnALinearCellLogsBothKindsAndEmptiesTheCell) {
  CellEditor e = OpenCellEditor(*p1, 1, 1, 1);
  e.kind = LinkKind::None;
  ASSERT_TRUE(ApplyCellEditor(*app, *p1, e, Role::Administrator, &log_).ok());
  EXPECT_EQ(model->cells.at(1, 1).typ, kCellNoLink);
  EXPECT_EQ(model->Ctrl.at(1, 1), 0);
  const ModelMatrix m = BuildModelMatrix(*p1, 1);
  EXPECT_TRUE(m.at(1, 1).lines.empty());
  EXPECT_EQ(m.at(1, 1).colour, kMatrixWhite);
  EXPECT_EQ(log_.Rows().front().type, "ProcTunChanged");
  EXPECT_EQ(log_.Rows().front().message, LinkChangeText("FC1-->TI1", "Лин.функция", "Нет связи"));
  EXPECT_TRUE(app->NeedsInit);
}

TEST_F(ModelTest, TransferFunctionWithKAsAFunction) {
  CellEditor e = OpenCellEditor(*p1, 1, 1, 1);
  e.kind = LinkKind::Transfer;
  e.num = "1";
  e.denum = "10 1";
  e.timeDelay = "2";
  e.c = "0,5";
  e.control = false;
  ASSERT_TRUE(StoreKFunction(*p1, e, true).ok());
  EXPECT_TRUE(model->cells.at(1, 1).KFunction) << "stored at once";
  e.expression = "2*";
  SubstituteInputName(e);
  EXPECT_EQ(e.expression, "2*FC1");
  ASSERT_TRUE(CheckCellExpression(*p1, e).ok());
  EXPECT_EQ(e.checkResult, "Проверка OK!");
  const Outcome out = ApplyCellEditor(*app, *p1, e, Role::Administrator, &log_);
  ASSERT_TRUE(out.ok()) << out.text;
  EXPECT_EQ(model->Ctrl.at(1, 1), 2);
  const auto lines = BuildModelMatrix(*p1, 1).at(1, 1).lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[1], "K=F(x)");
  EXPECT_EQ(lines.back(), "0,5");
  EXPECT_EQ(log_.Rows().front().message, LinkChangeText("FC1-->TI1", "Лин.функция", "Передаточная функция"));
}

// An unreadable numerator is refused with a message about the coefficients, and an Operator's
// apply is refused outright.
TEST_F(ModelTest, ApplyIsRefusedWhenTheCellCannotBeFoundOrReadAgain) {
  CellEditor bad = OpenCellEditor(*p1, 1, 1, 1);
  bad.kind = LinkKind::Transfer;
  bad.num = "1 - 2";
  Outcome out = ApplyCellEditor(*app, *p1, bad, Role::Administrator, &log_);
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.text.find("Коэффициенты"), std::string::npos) << out.text;
  EXPECT_FALSE(ApplyCellEditor(*app, *p1, OpenCellEditor(*p1, 1, 1, 1), Role::Operator, &log_).ok());

  CellEditor e = OpenCellEditor(*p1, 1, 1, 1);
  e.kind = LinkKind::Equality;
  // The editor still holds the cell by the removed MV's identity.
  RemoveVariable(*p1, mv);  // deleted meanwhile: the row now names another variable number
  out = ApplyCellEditor(*app, *p1, e, Role::Administrator, &log_);
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.text.find("удалены"), std::string::npos) << out.text;
  // The refused apply leaves the stored cell linear, never touches the DV's neighbouring cell and
  // writes no audit row.
  EXPECT_EQ(model->cells.at(1, 1).typ, kCellLinear);
  EXPECT_EQ(model->cells.at(2, 1).typ, kCellNoLink) << "never applied to another cell";
  EXPECT_TRUE(log_.Rows().empty());
}

// A cell that cannot be set up with the new parameters is refused as a whole: the message says why,
// the stored cell, its control flag and the initialisation flags stay as they were, nothing is recorded.
TEST_F(ModelTest, ApplyOfACellThatCannotBeSetUpStoresNothing) {
  struct Case {
    const char* what;
    LinkKind kind;
    std::string num, denum, timeDelay;
  };
  const Case cases[] = {{"zero divisor", LinkKind::Transfer, "1", "0", "0"},
                        {"second-order zero divisor", LinkKind::Transfer, "1 2", "0 0 0", "2"}};
  // NeedsInit is cleared on each pass, so a raise by this case alone would show.
  for (const Case& c : cases) {
    app->NeedsInit = false;
    CellEditor e = OpenCellEditor(*p1, 1, 1, 1);
    e.kind = c.kind;
    e.num = c.num;
    e.denum = c.denum;
    e.timeDelay = c.timeDelay;
    e.control = false;
    const Outcome out = ApplyCellEditor(*app, *p1, e, Role::Administrator, &log_);
    EXPECT_FALSE(out.ok()) << c.what;
    // rfind with position 0 checks that the message starts with this prefix.
    EXPECT_EQ(out.text.rfind("Передаточная функция не построена: ", 0), 0u) << c.what << ": " << out.text;
    EXPECT_EQ(model->cells.at(1, 1).typ, kCellLinear) << c.what;
    EXPECT_EQ(model->cells.at(1, 1).k, 2.5) << c.what;
    EXPECT_EQ(model->Ctrl.at(1, 1), 1) << c.what;
    EXPECT_FALSE(app->NeedsInit) << c.what;
    EXPECT_TRUE(log_.Rows().empty()) << c.what;
  }
}

// For an output the title is prefixed, and for an input it is the bare name. The dialog opens with
// the stored priority as text.
TEST_F(ModelTest, PriorityDialogTitlesAndStrictNumbers) {
  EXPECT_EQ(OpenPriorityDialog(*p1, p1->var(cv), true).title, "Приоритет: TI1");
  EXPECT_EQ(OpenPriorityDialog(*p1, p1->var(mv), false).title, "FC1");
  const PriorityDialog d = OpenPriorityDialog(*p1, p1->var(cv), true);
  EXPECT_EQ(d.text, "5");
  struct Case {
    std::string_view text;
    bool stored;
    int32_t priority;
  };
  // The cases run in order on one dialog. A refused text keeps the 7 stored just before; a
  // fraction, an empty text and a letter are refused; a negative integer is stored.
  for (const Case& c : {Case{"7", true, 7}, Case{"12,5", false, 7}, Case{"", false, 7}, Case{"x", false, 7},
                        Case{"-2", true, -2}}) {
    const Outcome out = ApplyPriority(*app, *p1, d, c.text, Role::Administrator, &log_);
    EXPECT_EQ(out.ok(), c.stored) << c.text;
    EXPECT_EQ(p1->var(cv).priority, c.priority) << c.text;
    // Only a non-empty refused text is expected to say it must be an integer.
    if (!c.stored && !c.text.empty()) {
      EXPECT_NE(out.text.find("целым"), std::string::npos);
    }
  }
  EXPECT_EQ(log_.Rows().front().type, "ProcTunPriorityChanged");
}

// Index 1 opens the first term, K[0], titled with its variable's name, and index 0 opens the
// constant c. The key filter takes digits and the decimal comma but not a dot or letters. An
// Operator may store a term, a lone "-" is refused, and no audit row is written.
TEST_F(ModelTest, TermDialogTitlesPresetFilterAndStore) {
  TEF& ef = p1->efs[1];
  ResizeTerms(ef, 1);
  ef.PVID[0] = mv;
  ef.PVorder[0] = p1->var(mv).Order;
  ef.K[0] = 1.5;
  ef.c = 2;
  const TermDialog term = OpenTermDialog(*p1, ef, 1);
  EXPECT_EQ(term.title, "EF1. Коэффициент переменной \"FC1\".");
  EXPECT_EQ(term.text, "1,5");
  const TermDialog constant = OpenTermDialog(*p1, ef, 0);
  EXPECT_EQ(constant.title, "EF1. Свободный член.");
  EXPECT_TRUE(TermKeyAccepted(U'7'));
  EXPECT_TRUE(TermKeyAccepted(U','));
  EXPECT_FALSE(TermKeyAccepted(U'.'));
  EXPECT_FALSE(TermKeyAccepted(U'a'));
  EXPECT_TRUE(ApplyTerm(*p1, term, "-0,25", Role::Operator).ok());
  EXPECT_DOUBLE_EQ(ef.K[0], -0.25);
  EXPECT_FALSE(ApplyTerm(*p1, constant, "-", Role::Administrator).ok());
  EXPECT_TRUE(ApplyTerm(*p1, constant, "3", Role::Administrator).ok());
  EXPECT_DOUBLE_EQ(ef.c, 3);
  EXPECT_TRUE(log_.Rows().empty()) << "the term dialog records nothing";
}

}  // namespace
}  // namespace velmora::views
