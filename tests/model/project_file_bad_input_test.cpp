// Tests of the project file reader on malformed files: refused with file, line and reason, or read with
// warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "model/project_file.h"
#include "model/text_codec.h"
#include "support/scratch_dir.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

// One malformed file: its text, the line the error must name and a part of the message expected.
struct BadCase {
  const char* name;
  // The text is converted to Windows-1251 before reading, because the reader refuses UTF-8.
  std::string text;  // UTF-8 lines joined by "\n"
  int line;
  const char* message;  // a part of the message
};

std::string Proc(const std::string& proc_lines, const std::string& sections = "") {
  return "*=app\nProcN=1\n*=proc\n" + proc_lines + sections + "*=end\n";
}

// Line numbers of Proc(): line 3 is "*=proc", the proc lines start at 4.
const BadCase kCases[] = {
    {"EndsInsideAVariable", "*=app\nProcN=1\n*=proc\nPVN=1\n*=pv\nLimitMin=0\n", 6,
     "the file ends inside the section \"pv\" after line 6 (\"LimitMin=0\"); its closing \"*=end\" line is "
     "missing"},
    {"EndsAfterTheAppSection", "*=app\nProcN=0\n", 2, "inside the section \"app\""},
    {"EndsInsideAModelBlock", "*=app\nProcN=1\n*=proc\nTunN=1\n*=tun\nHVN=1\nVVN=1\nMVTF=1\nk=1\n", 9,
     "inside the section \"tun\""},
    {"EndsInsideASkippedSection", "*=app\nProcN=0\n*=notes\ntext\n", 4, "inside the section \"notes\""},
    {"DecimalIntegerInProc", Proc("ProcPeriodSteps=1,5\n"), 4,
     "ProcPeriodSteps: \"1,5\" is not a valid integer"},
    {"DecimalIntegerInApp", "*=app\nrunN=2.5\n*=end\n", 2, "runN: \"2.5\" is not a valid integer"},
    {"DecimalIntegerInVariable", Proc("PVN=1\n", "*=pv\nname=x\nOrder=2.5\n"), 7,
     "Order: \"2.5\" is not a valid integer"},
    {"DecimalIntegerInCell", Proc("TunN=1\n", "*=tun\nHVN=1\nVVN=1\nTF=1\ntyp=2,0\n"), 9,
     "typ: \"2,0\" is not a valid integer"},
    {"DecimalCount", Proc("PVN=1,0\n"), 4, "PVN: \"1,0\" is not a valid integer"},
    {"ByteOutOfRange", Proc("LinkN=1\n", "*=link\nLinkDir=300\n"), 6, "LinkDir: 300 is outside 0..255"},
    {"TwentyOneProcessors", "*=app\nProcN=21\n*=end\n", 2, "ProcN=21: above the limit of 20"},
    {"HundredAndOneVariables", Proc("PVN=101\n"), 4, "PVN=101: above the limit of 100"},
    {"TwentyOneSets", Proc("VSN=21\n"), 4, "VSN=21: above the limit of 20"},
    {"ElevenServers", Proc("ServerN=11\n"), 4, "ServerN=11: above the limit of 10"},
    {"HundredAndOneLinks", Proc("LinkN=101\n"), 4, "LinkN=101: above the limit of 100"},
    {"ThirtyOneWatchdogs", Proc("WDNum=31\n"), 4, "WDNum=31: above the limit of 30"},
    {"HundredAndOneFunctions", Proc("EFN=101\n"), 4, "EFN=101: above the limit of 100"},
    {"ElevenModels", Proc("TunN=11\n"), 4, "TunN=11: above the limit of 10"},
    {"HundredAndOneImportColumns", Proc("XLSvarColN=101\n"), 4, "XLSvarColN=101: above the limit of 100"},
    {"HundredAndOneMembers", Proc("VSN=1\n", "*=varset\nVarN=101\n"), 6, "VarN=101: above the limit of 100"},
    {"HundredAndOneRoleMembers", Proc("VSN=1\n", "*=varset\nCVN=101\n"), 6,
     "CVN=101: above the limit of 100"},
    {"HundredAndOneTerms", Proc("EFN=1\n", "*=ef\nPVNum=101\n"), 6, "PVNum=101: above the limit of 100"},
    {"HundredAndOneRows", Proc("TunN=1\n", "*=tun\nHVN=101\n"), 6, "HVN=101: above the limit of 100"},
    {"HundredAndOneColumns", Proc("TunN=1\n", "*=tun\nVVN=101\n"), 6, "VVN=101: above the limit of 100"},
    {"HundredAndOneModelIndices", Proc("TunN=1\n", "*=tun\nDVN=101\n"), 6, "DVN=101: above the limit of 100"},
    {"NegativeCount", Proc("PVN=-1\n"), 4, "PVN=-1: a count cannot be negative"},
    {"DoesNotBeginWithApp", "*=proc\n*=end\n", 1, "the file begins with the section \"proc\""},
    {"NoSectionAtAll", "name=x\nvalue\n", 2, "no section found"},
};

// Counts above their limit are refused, not clamped: 20 for processors and sets, 10 for servers
// and models, 30 for watchdogs, and 100 for the rest. A negative count, an integer written with a
// decimal mark and a byte above 255 are refused as well.
class BadProjectFile : public ::testing::TestWithParam<BadCase> {};

// The error must name the file and line, contain the expected fragment, and give a what() of the
// form "file:line: message".
TEST_P(BadProjectFile, IsRefusedWithLineAndReason) {
  const BadCase& c = GetParam();
  try {
    ReadProjectText(Utf8ToCp1251(c.text), "bad.flt");
    // Reaching this line means the reader raised no error.
    FAIL() << "read without error";
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.file(), "bad.flt");
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
    EXPECT_EQ(std::string(e.what()), "bad.flt:" + std::to_string(c.line) + ": " + e.message());
  }
}

// The case name becomes the name of the test, so each name must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, BadProjectFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Oddities the tolerant reader gets past: the file is read as it reads it, and each one is a warning.
struct OddCase {
  const char* name;
  std::string text;  // UTF-8 lines joined by "\n"
  int line;
  const char* message;                     // a part of the warning
  // Checks what was read, given the app returned; a null check skips this step.
  std::function<void(const TApp&)> check;  // what was read
};

// Processors are indexed from 1, so this is the first and only processor of a Proc() file.
const TProcessor& P1(const TApp& app) { return app.processors[1]; }

// In each case the oddity is passed over and only it raises a warning. A list is cut to its count,
// a surplus section is skipped up to the next section line, and a number with a stray letter or
// blank keeps its digits.
const OddCase kOddCases[] = {
    {"MemberListLongerThanItsCount", Proc("VSN=1\n", "*=varset\nVarN=2\nVarID=1 2 3\n"), 7,
     "VarID holds 3 entries, more than VarN=2; the extra entries are ignored",
     [](const TApp& a) {
       // VarN=2 keeps the first two entries of "1 2 3".
       EXPECT_EQ(P1(a).varsets[1].VarID, (std::vector<int32_t>{1, 2}));
     }},
    {"MemberListBeforeItsCount", Proc("VSN=1\n", "*=varset\nVarOrder=1\nVarN=1\n"), 6,
     "VarOrder holds 1 entry, more than VarN=0",
     [](const TApp& a) { EXPECT_EQ(P1(a).varsets[1].VarOrder, (std::vector<int32_t>{0})); }},
    {"RoleListLongerThanItsCount", Proc("VSN=1\n", "*=varset\nCVN=1\nCV=1 2\n"), 7,
     "CV holds 2 entries, more than CVN=1",
     [](const TApp& a) { EXPECT_EQ(P1(a).varsets[1].CV, (std::vector<int32_t>{1})); }},
    {"ImportListLongerThanItsCount", Proc("XLSfileName=a.xls\nXLSvarColN=1\nXLSID=1 2\n"), 6,
     "XLSID holds 2 entries, more than XLSvarColN=1",
     [](const TApp& a) { EXPECT_EQ(P1(a).XLSID, (std::vector<int32_t>{1})); }},
    {"TermListLongerThanItsCount", Proc("EFN=1\n", "*=ef\nPVNum=3\nK=1 2 3 4 5\nPVID=7 8 9\n"), 7,
     "K holds 5 entries, more than PVNum=3",
     [](const TApp& a) {
       // K is cut to PVNum=3, while PVID already fits, so the file gives only one warning.
       EXPECT_EQ(P1(a).efs[1].K, (std::vector<double>{1, 2, 3}));
       EXPECT_EQ(P1(a).efs[1].PVID, (std::vector<int32_t>{7, 8, 9}));
     }},
    {"ModelListLongerThanItsRows", Proc("TunN=1\n", "*=tun\nHVN=1\nVVN=1\nT=1 2\n"), 8,
     "T holds 2 entries, more than HVN=1",
     [](const TApp& a) { EXPECT_EQ(P1(a).models[1].T, (std::vector<double>{1})); }},
    {"IndexListLongerThanBothSpans", Proc("TunN=1\n", "*=tun\nHVN=1\nVVN=2\nDVN=2\nDVI=1 2 3\n"), 9,
     "DVI holds 3 entries, more than max(HVN, VVN)=2",
     [](const TApp& a) {
       // The span of DVI is the larger of HVN and VVN, here 2.
       EXPECT_EQ(P1(a).models[1].DVI, (std::vector<int32_t>{1, 2}));
     }},
    {"MoreRowsThanHVN", Proc("TunN=1\n", "*=tun\nHVN=1\nVVN=2\nKmodel=3\n1=1 2\n2=3 4\n3=5 6\nT=9\n"), 8,
     "Kmodel=3 announces 3 rows, but the model has HVN=1; the extra rows are ignored",
     [](const TApp& a) {
       // The rows "2=" and "3=" are consumed as surplus rows of Kmodel, and the warning names the
       // Kmodel line, 8.
       const TTuning& m = P1(a).models[1];
       EXPECT_EQ(m.Kmodel.at(1, 1), 1);
       EXPECT_EQ(m.Kmodel.at(1, 2), 2);
       EXPECT_EQ(m.T, (std::vector<double>{9}));  // the line after the extra rows is read as a key again
     }},
    {"RowLongerThanVVN", Proc("TunN=1\n", "*=tun\nHVN=1\nVVN=2\nKmodel=1\n1=1 2 3\n"), 9,
     "Kmodel row 1 holds 3 entries, more than VVN=2",
     [](const TApp& a) { EXPECT_EQ(P1(a).models[1].Kmodel.at(1, 2), 2); }},
    {"MoreSectionsThanTheirCount",
     Proc("VSN=1\nPVN=1\n", "*=varset\nname=A\n*=varset\nname=B\n*=pv\nname=x\n"), 8,
     "the processor \"Процессор\" announces VSN=1, but another \"varset\" section follows; its lines are "
     "skipped",
     [](const TApp& a) {
       // The lines of the second varset are skipped up to "*=pv", which is read normally.
       ASSERT_EQ(P1(a).VSN(), 1);
       EXPECT_EQ(P1(a).varsets[1].name, "A");
       ASSERT_EQ(P1(a).PVN(), 1);
       EXPECT_EQ(P1(a).vars[1].name, "x");
     }},
    {"SectionWithoutItsCount", Proc("", "*=link\nTag=t\n"), 4,
     "announces LinkN=0, but another \"link\" section follows",
     [](const TApp& a) { EXPECT_EQ(P1(a).LinkN(), 0); }},
    {"SectionOutOfOrder", Proc("VSN=1\nPVN=1\n", "*=pv\n*=varset\nname=late\n"), 7,
     "the section \"varset\" is out of place after the \"pv\" sections of the processor \"Процессор\"",
     [](const TApp& a) { EXPECT_EQ(P1(a).VSN(), 0); }},
    {"SecondTrendsSection", Proc("", "*=trends\n*=trends\n"), 5, "a second \"trends\" section", nullptr},
    {"UnknownSection", Proc("PVN=1\n", "*=notes\nname=y\n*=pv\nname=x\n"), 5,
     "the section \"notes\" is unknown; its lines are skipped",
     [](const TApp& a) { EXPECT_EQ(P1(a).vars[1].name, "x"); }},
    {"MoreProcessorsThanProcN", "*=app\nProcN=1\n*=proc\nname=A\n*=proc\nname=B\n*=end\n", 5,
     "the app section announces ProcN=1, but another \"proc\" section follows",
     [](const TApp& a) {
       // The surplus processor is skipped, so ProcN stays 1 and the first processor keeps its
       // name.
       ASSERT_EQ(a.ProcN(), 1);
       EXPECT_EQ(P1(a).name, "A");
     }},
    {"SecondAppSection", "*=app\nname=A\n*=app\nname=B\n*=end\n", 3, "the section \"app\" is out of place",
     [](const TApp& a) { EXPECT_EQ(a.name, "A"); }},
    // A typo in a number is read as the reader has always read it, and said.
    {"LetterInANumber", Proc("PVN=1\n", "*=pv\nname=x\nLimitMax=7O\n"), 7,
     "LimitMax: \"7O\" is not a plain number; it is read as 7",
     [](const TApp& a) { EXPECT_EQ(P1(a).vars[1].LimitMax, 7); }},
    {"CyrillicLetterInANumber", Proc("PVN=1\n", "*=pv\nname=x\nLimitMax=7О\n"), 7,
     "LimitMax: \"7О\" is not a plain number; it is read as 7",
     [](const TApp& a) { EXPECT_EQ(P1(a).vars[1].LimitMax, 7); }},
    {"BlankInsideANumber", Proc("PVN=1\n", "*=pv\nname=x\nLimitMin=1 5\n"), 7,
     "LimitMin: \"1 5\" is not a plain number; it is read as 15",
     [](const TApp& a) { EXPECT_EQ(P1(a).vars[1].LimitMin, 15); }},
};

class OddProjectFile : public ::testing::TestWithParam<OddCase> {};

// An odd file must read without an exception and give exactly one warning, whose Text() is
// "file:line: warning: message".
TEST_P(OddProjectFile, IsReadWithOneWarningAtItsLine) {
  const OddCase& c = GetParam();
  std::vector<ProjectFileWarning> warnings;
  std::unique_ptr<TApp> app;
  // Warnings are gathered only when a list is passed; the braces leave the third argument at its
  // default.
  ASSERT_NO_THROW(app = ReadProjectText(Utf8ToCp1251(c.text), "odd.flt", {}, &warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].file, "odd.flt");
  EXPECT_EQ(warnings[0].line, c.line) << warnings[0].message;
  EXPECT_NE(warnings[0].message.find(c.message), std::string::npos) << warnings[0].message;
  EXPECT_EQ(warnings[0].Text(), "odd.flt:" + std::to_string(c.line) + ": warning: " + warnings[0].message);
  if (c.check) c.check(*app);
}

INSTANTIATE_TEST_SUITE_P(Cases, OddProjectFile, ::testing::ValuesIn(kOddCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is refused, and the list passed in is still empty afterwards.
TEST(OddProjectFileWarnings, ARefusedFileLeavesTheListAsItWas) {
  std::vector<ProjectFileWarning> warnings;
  EXPECT_THROWS_MESSAGE(ReadProjectText("*=app\n*=notes\nx=1\n", "odd.flt", {}, &warnings), ProjectFileError,
                        R"(^odd\.flt(:\d+)?: .)");
  EXPECT_TRUE(warnings.empty());
}

// What the writer writes and what people type reads without a warning.
TEST(OddProjectFileWarnings, PlainNumbersGiveNone) {
  std::vector<ProjectFileWarning> warnings;
  // These are the forms the writer writes and people type: either decimal mark, a leading mark, an
  // exponent, blanks around the number, NaN, -INF and an empty value.
  for (const char* number :
       {"7", "-7", "7,5", "7.5", ",5", "1,23456E04", "1E-05", " 12 ", "NaN", "-INF", ""}) {
    ReadProjectText(Utf8ToCp1251(Proc("PVN=1\n", std::string("*=pv\nname=x\nLimitMax=") + number + "\n")),
                    "plain.flt", {}, &warnings);
    EXPECT_TRUE(warnings.empty()) << number << ": " << (warnings.empty() ? "" : warnings[0].message);
    // The list is cleared so each number is judged alone.
    warnings.clear();
  }
}

// A project saved as UTF-8 by an editor would load with garbled names: it is refused with the way
// to convert it. Windows-1251 text, Cyrillic included, and plain ASCII are read.
TEST(BadProjectFileBytes, Utf8IsRefusedWithTheWayToConvert) {
  // The Cyrillic name makes the UTF-8 bytes differ from Windows-1251. The last two inputs start
  // with the same three extra bytes, and the last has only ASCII after them, so those bytes alone
  // are enough for a refusal.
  const std::string utf8 = "*=app\nname=Фракционатор\nProcN=0\n*=end\n";
  for (const std::string& bytes :
       std::vector<std::string>{utf8, "\xEF\xBB\xBF" + utf8, "\xEF\xBB\xBF*=app\nProcN=0\n*=end\n"}) {
    EXPECT_THROWS_MESSAGE(
        ReadProjectText(bytes, "utf8.flt"), ProjectFileError,
        test::Exactly("utf8.flt: the file is UTF-8; project files are Windows-1251 (convert "
                      "with iconv -f utf-8 -t cp1251)"));
  }
  // The name compares equal to a UTF-8 literal, so the reader hands names back as UTF-8.
  EXPECT_EQ(ReadProjectText(Utf8ToCp1251(utf8), "cp1251.flt")->name, "Фракционатор");
  // Plain ASCII is the same in both encodings and is read without conversion.
  EXPECT_NO_THROW(ReadProjectText("*=app\nname=Column\nProcN=0\n*=end\n", "ascii.flt"));
}

TEST(BadProjectFileBytes, EmptyFile) {
  try {
    ReadProjectText("", "empty.flt");
    FAIL();
  } catch (const ProjectFileError& e) {
    // An empty file has no line, so what() holds no ":line" part and line() is 0.
    EXPECT_STREQ(e.what(), "empty.flt: the file is empty");
    EXPECT_EQ(e.line(), 0);
  }
}

TEST(BadProjectFileBytes, TenMegabyteLine) {
  const std::string text = "*=app\ncomment=" + std::string(10 * 1024 * 1024, 'x') + "\n*=end\n";
  try {
    ReadProjectText(text, "big.flt");
    FAIL();
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_NE(e.message().find("the line is 10485768 bytes long"), std::string::npos) << e.message();
  }
}

// The fixed seed 7 makes every run use the same 200 inputs, each 1 to 4000 random bytes long. Each
// must give a ProjectFileError.
TEST(BadProjectFileBytes, BinaryGarbageIsAnErrorNotACrash) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(1 + random() % 4000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    // In odd rounds the garbage follows a valid start that opens an app, a processor and a model
    // block, so the reader meets it partway into a model.
    if (round % 2) bytes = "*=app\nProcN=2\n*=proc\nPVN=3\nTunN=1\n*=tun\nHVN=3\nVVN=2\n" + bytes;
    EXPECT_THROWS_MESSAGE(ReadProjectText(bytes, "garbage.flt"), ProjectFileError,
                          R"(^garbage\.flt(:\d+)?: .)");
  }
}

TEST(BadProjectFileBytes, MissingFileFolderAndDevice) {
  const test::ScratchDir scratch("project-file-missing");
  const std::filesystem::path dir = scratch.path();
  try {
    ReadProjectFile(dir / "none.flt");
    FAIL();
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.message(), "cannot open the file: No such file or directory");
    EXPECT_EQ(e.line(), 0);
  }
  try {
    ReadProjectFile(dir);
    FAIL();
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.message(), "cannot open the file: it is a folder");
  }
  try {
    // A character device that never reaches end of file; it is refused as not a regular file.
    ReadProjectFile("/dev/zero");
    FAIL();
  } catch (const ProjectFileError& e) {
    EXPECT_EQ(e.message(), "cannot open the file: it is not a regular file");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
