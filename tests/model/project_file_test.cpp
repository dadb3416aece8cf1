// Tests of the project file writer and reader: round trip, key order, line forms and the reading rules.
#include "model/project_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "model/catalogue.h"
#include "model/errors.h"
#include "model/number_text.h"
#include "model/sample_project.h"
#include "model/text_codec.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using testing::SampleProject;

// The bytes of a file given as UTF-8 lines joined by "\n": Windows-1251 with CR LF.
std::string FileBytes(std::string_view utf8_lines) {
  // The text is converted to Windows-1251 first and CR bytes are added afterwards, because LF is
  // the same single byte in both encodings. For example, "a\nb" becomes "a\r\nb".
  std::string out;
  for (char c : Utf8ToCp1251(utf8_lines)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// "t.flt" is the name the reader puts in front of its error messages, as in "t.flt:5: bad page" in
// the trends hook test.
std::unique_ptr<TApp> Read(std::string_view utf8_lines) {
  return ReadProjectText(FileBytes(utf8_lines), "t.flt");
}

// The smallest project around one processor section body.
std::string OneProcessor(std::string_view proc_lines, std::string_view sections = "") {
  return "*=app\nProcN=1\n*=proc\n" + std::string(proc_lines) + std::string(sections) + "*=end\n";
}

// Keys of the sections in written order, split at the "*" lines: {section name, keys}.
std::vector<std::pair<std::string, std::vector<std::string>>> SectionKeys(const std::string& bytes) {
  // Returns one pair per section in file order; keys that come before the first "*" line are
  // dropped.
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
  std::istringstream in(Cp1251ToUtf8(bytes));
  std::string line;
  // Lines without '=' are skipped, so the empty line before each section and bare lines never
  // become keys.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    // Only the exact key "*" opens a section. A block end such as "**=end TF" has the key "**", so
    // it is kept as a key of the current section, which is why "**" shows up in the expected model
    // keys.
    if (key == "*")
      sections.push_back({line.substr(eq + 1), {}});
    else if (!sections.empty())
      sections.back().second.push_back(key);
  }
  return sections;
}

// Comparing the second write with the first one, byte for byte, catches any field that the reader
// drops or changes. The checks that follow spot-check values from every kind of record.
TEST(ProjectFileRoundTrip, WriteReadWriteGivesTheSameBytes) {
  const auto app = SampleProject();
  const std::string first = WriteProjectText(*app);
  const auto back = ReadProjectText(first, "sample.flt");
  EXPECT_EQ(WriteProjectText(*back), first);

  ASSERT_EQ(back->ProcN(), 2);
  const TProcessor& p = back->proc(1);
  EXPECT_EQ(back->name, "Установка АВТ-6");
  // The comment holds '=' and ';', which must come back unchanged because a line is split at its
  // first '=' only.
  EXPECT_EQ(back->comment, "Вакуумный блок: модель = 2; ver. 3");
  EXPECT_EQ(p.name, "Колонна К-1");
  EXPECT_EQ(p.PVN(), 4);
  EXPECT_EQ(p.VSN(), 2);
  EXPECT_EQ(p.ServerN(), 2);
  EXPECT_EQ(p.LinkN(), 2);
  EXPECT_EQ(p.WDNum(), 1);
  EXPECT_EQ(p.EFN(), 2);
  EXPECT_EQ(p.TunN(), 2);
  EXPECT_TRUE(p.HasXLSfile);
  EXPECT_EQ(p.XLSOrder, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(p.varsets[1].Essential, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(p.servers[1].alias, "Сервер ОРС");
  EXPECT_EQ(p.links[1].InputAttr, "CorrValue");
  EXPECT_EQ(p.wdlinks[0].TagReqMode, "WD.MV1.Запрос");
  ASSERT_EQ(p.efs[1].K.size(), 3u);
  EXPECT_EQ(p.efs[1].K[1], -0.25);
  EXPECT_DOUBLE_EQ(p.efs[1].K[2], 1E-7);
  EXPECT_EQ(p.efs[2].expression.source, "IF($Var1 >= 10, $Var2 == 1, 0)");
  const TTuning& m = p.models[1];
  EXPECT_EQ(m.HVN(), 2);
  EXPECT_EQ(m.VVN(), 3);
  EXPECT_EQ(m.CVI, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(m.Ctrl.at(2, 3), 2);
  // This entry is written as "2,1E09", as the model block test shows, so it must read back above
  // 2e9.
  EXPECT_GT(m.Kmodel.at(2, 3), 2e9);
  EXPECT_EQ(m.cells.at(1, 2).expression.source, "$Расход*2 >= 1");
  EXPECT_TRUE(m.cells.at(2, 1).KFunction);
  EXPECT_EQ(m.MVFilter1[0].inputID, 7);
  EXPECT_EQ(m.MVFilter1[1].num, "1");  // a unit filter
  EXPECT_EQ(p.models[2].HVN(), 0);
  EXPECT_EQ(p.var(1).unitstr, "°C");
  EXPECT_EQ(back->proc(2).var(1).name, "Переменная №1");
}

// Values whose digits the 4-digit form would cut: each must survive save, read and save again.
TEST(ProjectFileRoundTrip, RealsKeepEveryDigit) {
  // 12345 and 12345.6 have five or more significant digits, 0.000123456 has six, and 1/3 and
  // -98765.4321 need the full precision of a double.
  const std::vector<double> values{12345, 12345.6, 0.000123456, 1.0 / 3, -98765.4321};
  auto app = SampleProject();
  TProcessor& p = app->proc(1);
  const char* keys[] = {"LimitMax", "LimitMin", "ControlMax", "SV", "MaxMoveUp"};
  for (std::size_t i = 0; i < values.size(); ++i) SetAttrNum(p.var(1), keys[i], RealToExactText(values[i]));
  const std::vector<double> k(values.begin(), values.begin() + 3);  // the function has 3 terms
  p.efs[1].K = k;
  // Writing the text a second time must give the same bytes, so the exact form read back must
  // produce the exact form again.
  const std::string first = WriteProjectText(*app);
  const auto back = ReadProjectText(first, "exact.flt");
  const std::string second = WriteProjectText(*back);
  EXPECT_EQ(second, first);
  EXPECT_EQ(ReadProjectText(second, "exact.flt")->proc(1).efs[1].K, k);
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(TextToReal(GetAttrNum(back->proc(1).var(1), keys[i])), values[i]) << keys[i];
  // The written form uses a comma as decimal separator and a two-digit exponent: 12345 becomes
  // "1,2345E04" and 12345.6 becomes "1,23456E04", while 0.000123456 stays in plain form.
  EXPECT_NE(first.find("LimitMax=1,2345E04\r\n"), std::string::npos);
  EXPECT_NE(first.find("LimitMin=1,23456E04\r\n"), std::string::npos);
  EXPECT_NE(first.find("ControlMax=0,000123456\r\n"), std::string::npos);
}

// A file written in the 4-digit form still loads, and is written back with the values it holds.
TEST(ProjectFileRoundTrip, OlderFourDigitFilesStillLoad) {
  // "1,235E04" is in exponent form and "12345,6" is a plain comma number; the reader takes both.
  const auto app = Read(OneProcessor("PVN=1\n", "*=pv\nname=T1\nLimitMax=1,235E04\nLimitMin=12345,6\n"));
  const TVar& v = app->proc(1).var(1);
  EXPECT_EQ(v.LimitMax, 12350);
  EXPECT_EQ(v.LimitMin, 12345.6);
  const std::string text = WriteProjectText(*app);
  // 12350 needs only four digits, so it is written in the same form it was read in, while 12345,6
  // is rewritten in exponent form.
  EXPECT_NE(text.find("LimitMax=1,235E04\r\n"), std::string::npos);
  EXPECT_NE(text.find("LimitMin=1,23456E04\r\n"), std::string::npos);
}

TEST(ProjectFileWriter, LinesAreCp1251WithCrLfAndAnEmptyLineBeforeEverySection) {
  const std::string bytes = WriteProjectText(*SampleProject());
  // rfind at position 0 works as a starts-with check: the file opens with an empty line before
  // "*=app".
  EXPECT_EQ(bytes.rfind("\r\n*=app\r\nname=", 0), 0u);
  EXPECT_TRUE(bytes.ends_with("\r\n\r\n*=trends\r\n\r\n*=end\r\n"));
  EXPECT_NE(bytes.find("\r\nname=\xCA\xEE\xEB\xEE\xED\xED\xE0 \xCA-1\r\n"),
            std::string::npos);  // Колонна К-1
  // The loop starts at 1 so that bytes[i - 1] always exists; every LF must come right after a CR.
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_EQ(bytes[i - 1], '\r') << "a lone LF at byte " << i;
    }
    // A "*=" at the start of a line must follow an empty line. The one exception is i == 2, the
    // first section after the leading CR LF. A "**=" block end never matches here, because its
    // "*=" follows a '*' and not an LF.
    if (bytes.compare(i, 2, "*=") == 0 && bytes[i - 1] == '\n') {
      ASSERT_TRUE(i == 2 || bytes.compare(i - 4, 4, "\r\n\r\n") == 0) << "no empty line at " << i;
    }
  }
  // Three line ends in a row would mean two empty lines.
  EXPECT_EQ(bytes.find("\r\n\r\n\r\n"), std::string::npos);
}

TEST(ProjectFileWriter, SectionsComeInTheirOrderWithTheirKeysInWrittenOrder) {
  // Index by index: sections 2 and 3 are the two variable sets, 9 and 10 the functions, 11 and 12
  // the models, 13 to 16 the first processor's variables, and 17 its trends section.
  const auto sections = SectionKeys(WriteProjectText(*SampleProject()));
  std::vector<std::string> names;
  for (const auto& s : sections) names.push_back(s.first);
  const std::vector<std::string> expected_names{
      "app", "proc", "varset", "varset", "server", "server", "link",   "link", "wdlink", "ef",     "ef",
      "tun", "tun",  "pv",     "pv",     "pv",     "pv",     "trends", "proc", "pv",     "trends", "end"};
  EXPECT_EQ(names, expected_names);

  using Keys = std::vector<std::string>;
  // Each pair gives an index into sections and the keys expected there. Section 2 carries its
  // member lists and section 3 does not; section 9 has PVID, K and Ctrl where section 10 has none.
  // The trends section at 17 is empty.
  const std::vector<std::pair<int, Keys>> expected{
      {0,
       {"name", "comment", "ProcN", "timeStep", "timeCounter", "timeSave", "CurTime", "timeUnit", "SimMode",
        "GoApp", "runN", "status", "ActMode", "ReqMode", "OrderN", "PacketGo"}},
      {1, {"name",        "comment",         "status",     "ActMode",      "ReqMode",
           "ProcPeriod",  "ProcPeriodSteps", "VesCV",      "KPIPr",        "PVOrderN",
           "VSN",         "ServerN",         "LinkN",      "EFN",          "TunN",
           "PVN",         "InitInnoToZero",  "ReCalcOn",   "OPCmode",      "OPCrefresh",
           "ControlMode", "isAlive",         "heIsAlive",  "VSID",         "VSOrder",
           "Penalty",     "MVindex",         "CVindex",    "DVindex",      "POVindex",
           "CurVSID",     "CurMVN",          "CurCVN",     "CurDVN",       "CurPOVN",
           "WDNum",       "Order",           "IsAliveTag", "ItIsAliveTag", "WDServerID",
           "AliveTime",   "XLSfileName",     "XLSvarColN", "XLSrows",      "XLScols",
           "XLStitlerow", "XLSDataRow",      "XLSID",      "XLSOrder",     "XLStablI"}},
      {2, {"name",     "comment",   "VarN",    "CVN",     "MVN",   "DVN",         "POVN",
           "order",    "status",    "ActMode", "ReqMode", "KPIVS", "VSEssential", "VarID",
           "VarOrder", "Essential", "CV",      "MV",      "DV",    "POV"}},
      {3,
       {"name", "comment", "VarN", "CVN", "MVN", "DVN", "POVN", "order", "status", "ActMode", "ReqMode",
        "KPIVS", "VSEssential"}},
      {4, {"name", "alias"}},
      {6,
       {"Tag", "VarID", "VarOrder", "ServerID", "LinkDir", "LinkHealth", "Attr", "InputVarID",
        "InputVarOrder", "InputAttr"}},
      {8, {"Tag", "TagReqMode", "VarID", "VarOrder", "ServerID", "Action", "Value"}},
      {9,
       {"name", "comment", "outputID", "OutputOrder", "output", "c", "PVNum", "OptimizationDirect", "typ",
        "expression", "PVID", "PVorder", "K", "Ctrl"}},
      {10,
       {"name", "comment", "outputID", "OutputOrder", "output", "c", "PVNum", "OptimizationDirect", "typ",
        "expression"}},
      {12,
       {"name", "comment", "HVN", "VVN", "MVN", "CVN", "DVN", "AssociatedVSID", "AssociatedVSOrder", "order",
        "IRegulatorOn", "CorrectorOn"}},
      {17, {}},
  };
  // Sections missing from the expected list, such as the second server and link or the variables,
  // are covered elsewhere or not checked key by key.
  for (const auto& [index, keys] : expected) EXPECT_EQ(sections[index].second, keys) << sections[index].first;

  // The model with cells: the head as above, then the matrices, lists and blocks.
  Keys tun = expected[9].second;
  // The list starts from expected[9], the head of the cell-free model in section 12. Then come the
  // Ctrl and Kmodel matrices, whose row lines have the keys "1" and "2", one per row of the 2-row
  // model, followed by the lists and the MVTF count.
  for (const char* k : {"Ctrl", "1", "2", "Kmodel", "1", "2", "T", "K0", "KK", "HVID", "VVID", "HVOrder",
                        "VVOrder", "MVI", "CVI", "DVI", "MVTF"})
    tun.push_back(k);
  // Every filter block and every cell block starts with these keys.
  const Keys cell_head{"inputID",   "outputID", "inputOrder", "OutputOrder", "dispersion", "freq",
                       "timeDelay", "k",        "c",          "typ",         "num",        "denum"};
  // Two MVTF blocks, matching "MVTF=2". Each one ends with "**=end MVTF", which gives the key
  // "**".
  for (int r = 0; r < 2; ++r) {
    tun.insert(tun.end(), cell_head.begin(), cell_head.end());
    tun.insert(tun.end(), {"initial", "expression", "**"});
  }
  tun.push_back("TF");
  // Six cell blocks, one per cell of the 2-by-3 model, each with KFunction before initial.
  for (int cell = 0; cell < 6; ++cell) {
    tun.insert(tun.end(), cell_head.begin(), cell_head.end());
    tun.insert(tun.end(), {"KFunction", "initial", "expression", "**"});
  }
  EXPECT_EQ(sections[11].second, tun);

  // A variable: the 98 catalogue keys in catalogue order.
  Keys pv;
  // Catalogue order is the order the writer uses for a variable section.
  for (const CatalogueRow& row : Catalogue()) pv.emplace_back(row.Key);
  EXPECT_EQ(sections[13].second, pv);
}

TEST(ProjectFileWriter, ModelBlockMarkersAndPaddedIndexLists) {
  const std::string text = Cp1251ToUtf8(WriteProjectText(*SampleProject()));
  // Matrix rows and index lists end with a blank after each value. Lists are padded with zeros:
  // CVI holds {1, 3} but is written "1 3 0", one entry per column of the 3-column model. The last
  // cell has an empty expression, and its block end is followed by the next model section.
  for (const char* part :
       {"\r\nCtrl=2\r\n1=2 0 1 \r\n2=0 1 2 \r\nKmodel=2\r\n1=-0,5 -1,5 -2,5 \r\n2=0 -1 2,1E09 \r\n",
        "\r\nMVI=1 0 \r\nCVI=1 3 0 \r\nDVI=2 0 0 \r\nMVTF=2\r\n", "\r\n**=end MVTF\r\nTF=2\r\n",
        "\r\nexpression=\r\n**=end TF\r\n\r\n*=tun\r\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST(ProjectFileWriter, LineBreaksInsideTextsBecomeBlanks) {
  auto app = SampleProject();
  // CR LF, LF and CR are mixed here on purpose.
  app->comment = "две\r\nстроки\nи\rещё";
  const std::string bytes = WriteProjectText(*app);
  // Each CR and each LF becomes one blank, so "\r\n" gives two blanks between the first two words,
  // while the lone "\n" and "\r" give one each.
  EXPECT_NE(Cp1251ToUtf8(bytes).find("\r\ncomment=две  строки и ещё\r\n"), std::string::npos);
  EXPECT_EQ(ReadProjectText(bytes, "t.flt")->comment, "две  строки и ещё");
}

TEST(ProjectFileWriter, TrendsHookWritesAfterTheTrendsLine) {
  ProjectFileHooks hooks;
  // The hook adds one "count" line holding the processor name. readTrends records the processor,
  // key, value and line number of each line it gets.
  hooks.writeTrends = [](const TProcessor& p, LineWriter& w) { w.Line("count", p.name); };
  std::vector<std::string> seen;
  hooks.readTrends = [&](TProcessor& p, const std::vector<FileLine>& lines) {
    for (const FileLine& l : lines)
      seen.push_back(p.name + ":" + l.key + "=" + l.value + "@" + std::to_string(l.number));
  };
  const std::string bytes = WriteProjectText(*SampleProject(), hooks);
  EXPECT_NE(Cp1251ToUtf8(bytes).find("\r\n*=trends\r\ncount=Колонна К-1\r\n"), std::string::npos);
  ReadProjectText(bytes, "t.flt", hooks);
  // Two entries, one per processor: each trends section holds just the one line that writeTrends
  // wrote.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].starts_with("Колонна К-1:count=Колонна К-1@")) << seen[0];
  // Without the hooks the section is skipped and written empty.
  EXPECT_EQ(WriteProjectText(*ReadProjectText(bytes, "t.flt")), WriteProjectText(*SampleProject()));
}

TEST(ProjectFileReader, TrendsHookErrorsGetTheFileName) {
  ProjectFileHooks hooks;
  // The hook throws with an empty file name and the number of the first trends line.
  hooks.readTrends = [](TProcessor&, const std::vector<FileLine>& lines) {
    throw ProjectFileError("", lines.at(0).number, "bad page");
  };
  EXPECT_NO_THROW(Read(OneProcessor("", "*=trends\npage=1\n")));  // skipped without the hook
  EXPECT_THROWS_MESSAGE(ReadProjectText(FileBytes(OneProcessor("", "*=trends\npage=1\n")), "t.flt", hooks),
                        ProjectFileError, test::Exactly("t.flt:5: bad page"));
}

// ---- the reading rules

TEST(ProjectFileReader, PvSectionRestoresEveryAttributeButThree) {
  // Builds one processor with one variable from scratch, so every attribute starts at its default.
  TApp app;
  TProcessor& p = AddProcessor(app, 1);
  TVar& v = p.var(AddVariable(p));
  // Give every attribute a value other than its default, in the form its field takes.
  int changed = 0;
  for (int i = 0; i < kCatalogueRows; ++i) {
    const std::string key(Catalogue()[i].Key);
    const std::string old = GetAttrText(v, key);
    // An attribute whose text is "null" has no value to change, so it is left alone.
    if (old == "null") continue;
    if (old == "true" || old == "false") {
      SetAttrText(v, key, old == "true" ? "false" : "true");
    } else if (old == "AUTO" || old == "MAN") {
      SetAttrText(v, key, old == "AUTO" ? "MAN" : "AUTO");
    } else {
      // A text value is tried first and a real second. A candidate counts only if it reads back as
      // the same text; ConversionError means the field rejects that form.
      const std::string text = "Текст " + std::to_string(i);
      const std::string real = RealToText(i + 0.25);
      bool done = false;
      for (const std::string& candidate : {text, real}) {
        try {
          SetAttrText(v, key, candidate);
          if (GetAttrText(v, key) == candidate) {
            done = true;
            break;
          }
        } catch (const ConversionError&) {
        }
      }
      if (!done) SetAttrNum(v, key, std::to_string(1 + i % 3));  // integers and codes
    }
    // Counts attributes whose text differs from the default; more than 90 must have changed for
    // the round trip to prove much.
    changed += GetAttrText(v, key) != old;
  }
  EXPECT_GT(changed, 90);

  const auto back = ReadProjectText(WriteProjectText(app), "t.flt");
  const TVar& w = back->proc(1).var(1);
  // Each catalogue attribute must read back with the text it had before writing.
  for (const CatalogueRow& row : Catalogue())
    EXPECT_EQ(GetAttrText(w, row.Key), GetAttrText(v, row.Key)) << row.Key;
  // These are the three attributes the test name excepts; after reading, each gives the text
  // "null".
  EXPECT_EQ(GetAttrText(w, "FV"), "null");
  EXPECT_EQ(GetAttrText(w, "Trajectory"), "null");
  EXPECT_EQ(GetAttrText(w, "RemoteLocalStatus"), "null");
}

TEST(ProjectFileReader, HundredMemberListsReadBackWhole) {
  TApp app;
  TProcessor& p = AddProcessor(app, 1);
  TVarSet& set = AddVarSet(p, 1);
  // Member n gets the ID 1000 + n and the Essential flag n % 2 == 0, so the flags alternate,
  // starting with false.
  for (int n = 1; n <= 100; ++n) AddMember(set, n, 1000 + n, n % 2 == 0);
  const std::string bytes = WriteProjectText(app);
  const auto line_start = bytes.find("VarOrder=");
  // Measures the VarOrder line from its key to its CR. It must be longer than 255 bytes, so the
  // comparisons below show that long lines are read whole.
  EXPECT_GT(bytes.find('\r', line_start) - line_start, 255u);
  const auto app_back = ReadProjectText(bytes, "t.flt");
  const TVarSet& back = app_back->proc(1).varsets[1];
  EXPECT_EQ(back.VarOrder, set.VarOrder);
  EXPECT_EQ(back.VarID, set.VarID);
  EXPECT_EQ(back.Essential, set.Essential);
}

TEST(ProjectFileReader, NumbersReadTheSameInAnyLocale) {
  // The locale name is copied, because the pointer that setlocale returns may change on the next
  // call.
  const char* saved = std::setlocale(LC_ALL, nullptr);
  const std::string restore = saved ? saved : "C";
  for (const char* locale : {"C", "de_DE.UTF-8", "ru_RU.UTF-8", "en_US.UTF-8"}) {
    // Locales that are not installed are skipped.
    if (!std::setlocale(LC_ALL, locale)) continue;
    // The input mixes "1E04", the comma form "0,2" and the point form "-2.5"; all three must parse
    // the same way under every locale.
    const auto app = Read(OneProcessor("PVN=1\n", "*=pv\nLimitMax=1E04\nKalman=0,2\nLimitMin=-2.5\n"));
    const TProcessor& p = app->proc(1);
    EXPECT_EQ(p.var(1).LimitMax, 10000) << locale;
    EXPECT_DOUBLE_EQ(p.var(1).Kalman, 0.2) << locale;
    EXPECT_DOUBLE_EQ(p.var(1).LimitMin, -2.5) << locale;
  }
  std::setlocale(LC_ALL, restore.c_str());
}

TEST(ProjectFileReader, KeysInAnyCaseLastValueWinsUnknownKeysIgnored) {
  // The text before the first section and after "*=end" is ignored, and so are unknown keys, the
  // empty key in "=5", the line "x" without '=' and the empty line. Keys match in any case, and
  // ProcPeriod given twice keeps the later value 3.
  const auto app = Read(
      "ignored before the first section\n"
      "*=app\nNAME=Приложение\nprocn=1\nSomethingNew=5\n"
      "*=proc\nvsn=1\nPvN=1\nProcPeriod=2\nPROCPERIOD=3\nFuture.Key=x\n"
      "*=varset\nKPIVS=66,67\nvarn=2\nVARID=4 5\n"
      "*=pv\nLIMITMIN=5\nlimitmax=7,5\nnosuchkey=1\n=5\nx\n\n"
      "*=end\ntrailing text is ignored\n");
  EXPECT_EQ(app->name, "Приложение");
  const TProcessor& p = app->proc(1);
  EXPECT_EQ(p.ProcPeriod, 3);
  // "66,67" is a comma decimal, read as 66.67.
  EXPECT_DOUBLE_EQ(p.varsets[1].KPIVS, 66.67);
  EXPECT_EQ(p.varsets[1].VarID, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(p.var(1).LimitMin, 5);
  EXPECT_EQ(p.var(1).LimitMax, 7.5);
}

TEST(ProjectFileReader, MissingKeysKeepTheDefaultsOfNewRecords) {
  // The link, ef and tun sections have no keys, so each record keeps the values it was created
  // with.
  const auto app = Read(OneProcessor("EFN=1\nTunN=1\nLinkN=1\n", "*=link\n*=ef\n*=tun\n"));
  const TProcessor& p = app->proc(1);
  EXPECT_EQ(p.ProcPeriod, 1);  // a proc section without ProcPeriod keeps 1 minute
  EXPECT_EQ(p.ProcPeriodSteps, 1);
  EXPECT_EQ(p.efs[1].name, "Косв");
  EXPECT_EQ(p.models[1].name, "Конфигурация");
  // Links are indexed from 0 here, while functions and models are indexed from 1.
  EXPECT_EQ(p.links[0].Attr, "Value");
  EXPECT_EQ(p.links[0].LinkDir, 1);
}

TEST(ProjectFileReader, EfListsTakePVNumEntriesMissingOnesZero) {
  const auto app = Read(
      OneProcessor("EFN=2\n", "*=ef\nPVNum=3\nK=1,5 2\nPVID=7\nexpression=$A >= 1 == 2\n*=ef\nPVNum=2\n"));
  const TEF& ef = app->proc(1).efs[1];
  EXPECT_EQ(ef.K, (std::vector<double>{1.5, 2, 0}));
  EXPECT_EQ(ef.PVID, (std::vector<int32_t>{7, 0, 0}));
  EXPECT_EQ(ef.expression.source, "$A >= 1 == 2");
  EXPECT_EQ(app->proc(1).efs[2].K, (std::vector<double>{1, 1}));  // no K line: new terms keep 1
}

TEST(ProjectFileReader, ModelWithoutRowsHasNoCells) {
  // With HVN=0 the model has no rows, so it has no filter blocks or cells, and the writer leaves
  // out its Ctrl matrix.
  const std::string text = OneProcessor("TunN=1\n", "*=tun\nHVN=0\nVVN=4\n");
  const auto app = Read(text);
  const TTuning& m = app->proc(1).models[1];
  EXPECT_EQ(m.HVN(), 0);
  EXPECT_EQ(m.VVN(), 4);
  EXPECT_TRUE(m.MVFilter1.empty());
  EXPECT_EQ(Cp1251ToUtf8(WriteProjectText(*app)).find("Ctrl="), std::string::npos);
}

TEST(ProjectFileReader, ModelRowsTakeLinesWhateverTheirKeysAndBlocksCountFromHVN) {
  const auto app = Read(
      OneProcessor("TunN=1\n",
                   "*=tun\nHVN=2\nVVN=2\nCtrl=2\nrow=1 1\n=0 2\nKmodel=1\nx=0,5\n"
                   "T=9\nMVTF=7\nk=3\n**=end MVTF\nk=4\nunknown=1\n**=end MVTF\n"
                   "TF=0\ntyp=1\n**\n**=\ntyp=5\n**=end TF\n**=end TF\ntyp=3\n**=end TF\nname=Модель\n"));
  const TTuning& m = app->proc(1).models[1];
  EXPECT_EQ(m.Ctrl.at(1, 2), 1);
  EXPECT_EQ(m.Ctrl.at(2, 2), 2);  // "=0 2" is a row too: its key is empty
  EXPECT_EQ(m.Kmodel.at(1, 1), 0.5);
  EXPECT_EQ(m.T, (std::vector<double>{9, 0}));  // a model list fills as many entries as it holds
  EXPECT_EQ(m.MVFilter1[0].k, 3);
  EXPECT_EQ(m.MVFilter1[1].k, 4);
  EXPECT_EQ(m.cells.at(1, 1).typ, 1);  // "**" without "=" has no key; "**=" ends the block
  EXPECT_EQ(m.cells.at(1, 2).typ, 5);
  EXPECT_EQ(m.cells.at(2, 1).typ, 0);
  EXPECT_EQ(m.cells.at(2, 2).typ, 3);
  EXPECT_EQ(m.name, "Модель");
}

TEST(ProjectFileReader, ControlModeAboveThreeReadsAsOneAndRunTimeKeysAreNotRead) {
  // ControlMode 4 is above 3 and reads as 1. OPCmode, isAlive and heIsAlive are not taken from the
  // file. An XLSfileName line with an empty value still sets HasXLSfile.
  const auto app = Read(OneProcessor("ControlMode=4\nOPCmode=true\nisAlive=5\nheIsAlive=6\nXLSfileName=\n"));
  const TProcessor& p = app->proc(1);
  EXPECT_EQ(p.ControlMode, 1);
  EXPECT_FALSE(p.OPCmode);
  EXPECT_EQ(p.isAlive, 0);
  EXPECT_EQ(p.heIsAlive, 0);
  EXPECT_TRUE(p.HasXLSfile);
}

TEST(ProjectFileReader, EveryControlModeUpToThreeIsKeptAndWrittenBack) {
  // Each mode from 0 to 3 must read back unchanged and be written as the same line.
  for (int mode : {0, 1, 2, 3}) {
    const auto app = Read(OneProcessor("ControlMode=" + std::to_string(mode) + "\n"));
    EXPECT_EQ(app->proc(1).ControlMode, mode);
    EXPECT_NE(WriteProjectText(*app).find("ControlMode=" + std::to_string(mode) + "\r\n"), std::string::npos)
        << mode;
  }
}

TEST(ProjectFileReader, TheMovePlanSettingsAreReadWrittenBackAndLeftOutAtTheirDefaults) {
  // A file without Plan keys gives horizon 0, the default block count and no moves, and the writer
  // then writes no Plan line at all.
  const auto plain = Read(OneProcessor("ControlMode=3\n"));
  EXPECT_EQ(plain->proc(1).PlanHorizon, 0);
  EXPECT_EQ(plain->proc(1).PlanBlocks, kDefaultPlanBlocks);
  EXPECT_EQ(plain->proc(1).PlanMoveN(), 0);
  EXPECT_EQ(WriteProjectText(*plain).find("Plan"), std::string::npos)
      << "a file without them stays as it was";

  const auto app = Read(OneProcessor(
      "PlanHorizon=90\nPlanBlocks=6\nPlanMoveN=2\nPlanMoveOrder=3 5\nPlanMoveWeight=0,5 2,25\n"));
  const TProcessor& p = app->proc(1);
  EXPECT_EQ(p.PlanHorizon, 90);
  EXPECT_EQ(p.PlanBlocks, 6);
  EXPECT_EQ(p.PlanMoveOrder, (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(p.PlanMoveWeight, (std::vector<double>{0.5, 2.25}));
  const std::string text = WriteProjectText(*app);
  // The three plan settings are written in this order on consecutive lines.
  EXPECT_NE(text.find("PlanHorizon=90\r\nPlanBlocks=6\r\nPlanMoveN=2\r\n"), std::string::npos) << text;
  EXPECT_EQ(WriteProjectText(*ReadProjectText(text, "t.flt")), text);

  // A weight list shorter than its count gives the rest the default.
  const auto short_list = Read(OneProcessor("PlanMoveN=2\nPlanMoveOrder=3 5\nPlanMoveWeight=4\n"));
  EXPECT_EQ(short_list->proc(1).PlanMoveWeight, (std::vector<double>{4, kDefaultMoveSuppression}));
}

TEST(ProjectFileReader, OrderCountersKeepTheFileValuesUnlessAnOrderIsHigher) {
  // The app's OrderN of 7 is raised to 12 by the second processor's Order. The first processor
  // keeps PVOrderN 9, which is above its variable orders 4 and 2. The second processor's PVOrderN
  // of 1 is raised to 5 by its variable's Order.
  const auto app = Read(
      "*=app\nProcN=2\nOrderN=7\n"
      "*=proc\nOrder=3\nPVOrderN=9\nPVN=2\n*=pv\nOrder=4\n*=pv\nOrder=2\n"
      "*=proc\nOrder=12\nPVOrderN=1\nPVN=1\n*=pv\nOrder=5\n*=end\n");
  EXPECT_EQ(app->OrderN, 12);
  EXPECT_EQ(app->proc(1).Order, 3);
  EXPECT_EQ(app->proc(1).PVOrderN, 9);
  EXPECT_EQ(app->proc(2).PVOrderN, 5);
}

TEST(ProjectFileReader, ModesAreReadAsWritten) {
  // Making everything Inactive is the loading procedure's step, not the reader's.
  const auto app =
      Read("*=app\nActMode=0\nProcN=1\n*=proc\nActMode=2\nPVN=1\n*=pv\nActMode=Standby\n*=end\n");
  EXPECT_EQ(app->ActMode, kModeActive);
  EXPECT_EQ(app->proc(1).ActMode, kModeStandby);
  EXPECT_EQ(app->proc(1).var(1).ActMode, kModeStandby);
}

TEST(ProjectFileReader, UnknownSectionsAreSkipped) {
  // The unknown sections "future" and "other" are skipped with their keys, so "name=x" is not
  // applied to anything.
  const auto app =
      Read(OneProcessor("PVN=1\nVSN=1\n", "*=future\nname=x\n*=varset\nname=Набор 1\n*=other\n*=pv\n"));
  EXPECT_EQ(app->proc(1).varsets[1].name, "Набор 1");
  EXPECT_EQ(app->proc(1).PVN(), 1);
}

TEST(ProjectFileReader, CountsLargerThanTheSectionsGiveTheRecordsCreated) {
  // The counts promise more records than there are sections, and ProcN=3 is matched by one proc
  // section. Each count ends up as the number of sections actually read: for example, two link
  // sections give LinkN 2 although the file says 5.
  const auto app = Read(
      "*=app\nProcN=3\n"
      "*=proc\nVSN=3\nServerN=2\nLinkN=5\nWDNum=4\nEFN=6\nTunN=7\nPVN=9\n"
      "*=varset\n*=server\n*=link\n*=link\n*=wdlink\n*=ef\n*=tun\n*=pv\n*=pv\n*=trends\n*=end\n");
  ASSERT_EQ(app->ProcN(), 1);
  const TProcessor& p = app->proc(1);
  EXPECT_EQ(p.VSN(), 1);
  EXPECT_EQ(p.ServerN(), 1);
  EXPECT_EQ(p.LinkN(), 2);
  EXPECT_EQ(p.WDNum(), 1);
  EXPECT_EQ(p.EFN(), 1);
  EXPECT_EQ(p.TunN(), 1);
  EXPECT_EQ(p.PVN(), 2);
  const std::string again = WriteProjectText(*app);
  // The written counts are the records read, in the proc key order; WDNum is written later, so it
  // is not part of this run.
  EXPECT_NE(again.find("\r\nVSN=1\r\nServerN=1\r\nLinkN=2\r\nEFN=1\r\nTunN=1\r\nPVN=2\r\n"),
            std::string::npos);
}

TEST(ProjectFileReader, AcceptsLfLineEndsAndAFinalLineWithoutOne) {
  // The bytes are passed in directly, without FileBytes: LF and CR LF ends are mixed, and "*=end"
  // has no line end at all.
  const auto app = ReadProjectText("*=app\nname=A\r\nProcN=0\n*=end", "t.flt");
  EXPECT_EQ(app->name, "A");
  EXPECT_EQ(app->ProcN(), 0);
}

}  // namespace
}  // namespace velmora
