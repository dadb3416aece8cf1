// Tests of the plant simulator: its file, responses, noise, schedule, echo, faults and value texts.
#include "io/sim_plant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "io/sim_plant_file.h"
#include "io_fixture.h"
#include "model/date_text.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using std::chrono::seconds;

// One malformed plant text and the exact message ParsePlantText must throw for it. The message
// starts with the source name passed in, here "unit.plant", then the line.
struct BadFile {
  const char* text;
  const char* message;
};

class PlantFileErrorTest : public ::testing::TestWithParam<BadFile> {};

// test::Exactly compares the whole message, so any change of wording in the parser breaks a case
// here as well as the user-facing text.
TEST_P(PlantFileErrorTest, NamesTheLineAndTheFault) {
  EXPECT_THROWS_MESSAGE(ParsePlantText(GetParam().text, "unit.plant"), PlantFileError,
                        test::Exactly(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlantFileErrorTest,
    ::testing::Values(
        BadFile{"step=1\n", "unit.plant line 1: 'step' before the first section (*=plant, *=tag, ...)"},
        BadFile{"*=plant\nstep\n", "unit.plant line 2: expected key=value, found 'step'"},
        BadFile{"*=pump\n", "unit.plant line 1: unknown section 'pump' (plant, tag, response, event or end)"},
        BadFile{"*=plant\nstep=0\n", "unit.plant line 2: step: 0 is below 0,001 seconds"},
        BadFile{"*=plant\nstep=fast\n", "unit.plant line 2: step: 'fast' is not a number"},
        BadFile{"*=plant\nseed=1,5\n", "unit.plant line 2: seed: '1,5' is not a whole number from 0 to 4294967295"},
        BadFile{"*=tag\nname=A\ncolour=red\n", "unit.plant line 3: unknown key 'colour' in a tag section"},
        BadFile{"*=tag\nname=A\nname=B\n", "unit.plant line 3: 'name' given twice in one section"},
        BadFile{"*=tag\ntype=real\n", "unit.plant line 1: the tag section has no name="},
        BadFile{"*=tag\nname=A\n*=tag\nname=a\n", "unit.plant line 4: a second tag named 'a'"},
        BadFile{"*=tag\nname=A\ntype=float\n", "unit.plant line 3: type: 'float' is not real, integer, boolean or text"},
        BadFile{"*=tag\nname=A\ntype=integer\nvalue=1,5\n", "unit.plant line 4: value: '1,5' is not a whole number"},
        BadFile{"*=tag\nname=A\ntype=boolean\nvalue=yes\n", "unit.plant line 4: value: 'yes' is not true or false"},
        BadFile{"*=tag\nname=A\nvalue=1x\n", "unit.plant line 3: value: '1x' is not a number"},
        BadFile{"*=tag\nname=A\ntype=integer\nnoise=1\n", "unit.plant line 4: noise: only a real tag takes noise"},
        BadFile{"*=tag\nname=A\ndelay=3\n", "unit.plant line 3: delay: only an echo tag takes a delay"},
        BadFile{"*=tag\nname=A\necho=A\n", "unit.plant line 3: echo: a tag cannot echo itself"},
        BadFile{"*=tag\nname=A\necho=B\n*=tag\nname=B\necho=C\n*=tag\nname=C\n",
                "unit.plant line 3: echo: 'B' is an echo tag itself"},
        BadFile{"*=tag\nname=A\n*=response\nfrom=A\nto=B\n", "unit.plant line 5: to: no tag named 'B'"},
        BadFile{"*=tag\nname=A\n*=tag\nname=T\ntype=text\n*=response\nfrom=A\nto=T\n",
                "unit.plant line 8: to: 'T' is a text tag"},
        BadFile{"*=tag\nname=A\n*=response\nfrom=A\nto=A\ntau=-1\n", "unit.plant line 6: tau: -1 is below 0"},
        BadFile{"*=tag\nname=A\n*=response\nfrom=A\nto=A\ndead=200000\n",
                "unit.plant line 6: dead: more than 100000 steps"},
        BadFile{"*=event\nat=5\naction=explode\n",
                "unit.plant line 3: action: 'explode' is not set, add, quality, readfail, writefail, unreachable or sample"},
        BadFile{"*=tag\nname=A\n*=event\nat=1\naction=sample\ntag=A\n", "unit.plant line 3: the event section has no from="},
        BadFile{"*=tag\nname=A\n*=tag\nname=T\ntype=text\n*=event\nat=1\naction=sample\ntag=T\nfrom=A\n",
                "unit.plant line 8: sample: 'T' is a text tag"},
        BadFile{"*=tag\nname=A\n*=tag\nname=B\n*=event\nat=1\naction=sample\ntag=A\nfrom=B\nstamp=B\n",
                "unit.plant line 10: stamp: 'B' is not a text tag"},
        BadFile{"*=tag\nname=A\n*=event\nat=1\naction=add\ntag=A\nvalue=1\nfrom=A\n",
                "unit.plant line 8: from: only the sample action takes it"},
        BadFile{"*=event\naction=unreachable\n", "unit.plant line 1: the event section has no at="},
        BadFile{"*=tag\nname=A\n*=event\nat=1\naction=unreachable\ntag=A\n",
                "unit.plant line 6: tag: the unreachable action takes no tag"},
        BadFile{"*=tag\nname=A\n*=event\nat=1\naction=set\ntag=A\nvalue=2\nfor=5\n",
                "unit.plant line 8: for: only a fault (quality, readfail, writefail, unreachable) lasts"},
        BadFile{"*=tag\nname=A\n*=event\nat=1\naction=quality\ntag=A\nvalue=300\n",
                "unit.plant line 7: value: '300' is not good, uncertain, bad or a quality word 0 to 255"},
        BadFile{"*=tag\nname=A\ntype=text\n*=event\nat=1\naction=add\ntag=A\nvalue=1\n",
                "unit.plant line 6: add: 'A' is a text tag"},
        BadFile{"*=tag\nname=A\n*=tag\nname=E\necho=A\n*=event\nat=1\naction=set\ntag=E\nvalue=1\n",
                "unit.plant line 8: set: 'E' is an echo tag"}));

// Covers the lexical rules together: ';' and '#' comment lines, CRLF endings, blank lines, section
// names and keys in any case, spaces around key and value, comma decimals, exponent form, a name
// in Windows-1251 bytes, and *=end.
TEST(PlantFile, CommentsBlanksCaseEndMarkAnd1251) {
  // "Температура" in Windows-1251 bytes, as a file written under Russian settings holds it.
  const std::string cp1251 = "\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0";
  // " Step = 0,5 " gives 0.5 and "1.5E2" gives 150. The line after *=end has no '=', and the parse
  // still succeeds, so nothing after the end mark is read.
  const std::string text = "; a comment\r\n# another\r\n*=Plant\r\n Step = 0,5 \r\nSEED=9\r\n\r\n*=TAG\r\nname=" +
                           cp1251 + "\r\nvalue=1.5E2\r\n*=end\r\nthis is not read\r\n";
  // The tag name arrives as single-byte Windows-1251. It is compared below with a UTF-8 literal,
  // so the parser must convert it on reading.
  const SimPlantDef def = ParsePlantText(text, "unit.plant");
  EXPECT_EQ(def.step, 0.5);
  EXPECT_EQ(def.seed, 9u);
  ASSERT_EQ(def.tags.size(), 1u);
  EXPECT_EQ(def.tags[0].name, "Температура");
  EXPECT_EQ(def.tags[0].value, 150);
  SimPlant plant(def, TestStart());
  // Index 0 for the upper-case spelling shows that FindTag folds case for Cyrillic letters too,
  // not only ASCII.
  EXPECT_EQ(plant.FindTag("ТЕМПЕРАТУРА"), 0);
}

// The example of the README is a working plant.
TEST(PlantFile, ReadmeExampleParses) {
  // VELMORA_SOURCE_DIR is a macro for the source tree. The test reads the README from there, so
  // the example in the documentation cannot drift from the parser.
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/README.md");
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string readme = buf.str();
  const std::size_t section = readme.find("## Plant simulator (.plant files)");
  ASSERT_NE(section, std::string::npos);
  // Takes the first fenced block after the heading; +4 skips the "```\n" that opens it.
  const std::size_t start = readme.find("```\n", section) + 4;
  const std::size_t end = readme.find("```", start);
  const SimPlantDef def = ParsePlantText(readme.substr(start, end - start), "README.md");
  // These counts pin the README example. Editing the example means updating them and the first
  // tag's name.
  EXPECT_EQ(def.tags.size(), 7u);
  EXPECT_EQ(def.responses.size(), 2u);
  EXPECT_EQ(def.events.size(), 4u);
  EXPECT_EQ(def.tags[0].name, "FIC101.SP");
}

// A missing file is reported as the path followed by ": cannot be opened", with no line number.
TEST(PlantFile, MissingFileIsAnError) {
  EXPECT_THROWS_MESSAGE(LoadPlantFile("/nonexistent/unit.plant"), PlantFileError,
                        test::Exactly("/nonexistent/unit.plant: cannot be opened"));
}

// Builds a plant from text, with "t" as the source name, starting at TestStart(). It is driven by
// absolute seconds from that start.
class PlantTest : public ::testing::Test {
 protected:
  // Replaces any earlier plant, so one test can run the same text twice from time zero.
  void Start(const std::string& text) { plant_ = std::make_unique<SimPlant>(ParsePlantText(text, "t"), TestStart()); }
  // Fractional seconds are converted to the clock's duration. AdvanceTo takes a moment, not an
  // increment: At(30) after At(10) moves 20 s.
  void At(double s) {
    plant_->AdvanceTo(TestStart() + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(s)));
  }
  double V(const char* tag) const { return plant_->Value(plant_->FindTag(tag)); }
  // Fails the test unless Read returns S_OK. The quality goes to the caller only when asked for.
  std::string Read(const char* tag, uint16_t* quality = nullptr) const {
    std::string text;
    uint16_t q = 0;
    EXPECT_EQ(plant_->Read(plant_->FindTag(tag), text, q), kS_OK);
    if (quality) *quality = q;
    return text;
  }
  OpcResult Write(const char* tag, std::string_view text) { return plant_->Write(plant_->FindTag(tag), text); }

  std::unique_ptr<SimPlant> plant_;
};

// y = K * du * (1 - exp(-(t - dead) / tau)) after the dead time, nothing before it.
TEST_F(PlantTest, FirstOrderResponseWithDeadTime) {
  Start(R"(
*=tag
name=MV
value=50
*=tag
name=CV
value=100
*=response
from=MV
to=CV
gain=2
tau=20
dead=10
)");
  // MV starts at 50, so writing 55 is a deviation du of 5. With gain 2 the final change of CV is
  // 10.
  ASSERT_EQ(Write("MV", "55"), kS_OK);
  // The dead time is 10 s, so through t = 10 CV is still exactly its starting 100.
  At(10);
  EXPECT_EQ(V("CV"), 100);
  At(30);
  // The check uses the discrete form: each one-second step closes a fraction a of the remaining
  // gap. The 20 steps from 10 s to 30 s leave (1-a)^20, about e^-1, so CV has risen about 6.32.
  const double a = 1 - std::exp(-1.0 / 20);
  const double expected = 10 * (1 - std::pow(1 - a, 20));
  EXPECT_NEAR(V("CV") - 100, expected, 1e-9);
  // By 1000 s the response has settled at 100 + 2·5 = 110.
  At(1000);
  EXPECT_NEAR(V("CV"), 110, 1e-6);
}

TEST_F(PlantTest, IntegratingResponseRampsAndResponsesAddUp) {
  Start(R"(
*=tag
name=IN
value=1
*=tag
name=D
*=tag
name=LEVEL
value=10
*=response
from=IN
to=LEVEL
gain=0,5
integrating=true
*=response
from=D
to=LEVEL
gain=-1
)");
  // D has no value= so it starts at 0. Writing 4 is a deviation of 4, and with gain -1 and no tau
  // it moves LEVEL by -4 at once.
  Write("IN", "3");  // deviation 2: 1 unit per second
  Write("D", "4");
  At(10);
  // IN ramps LEVEL by 1 per second for 10 s, and D subtracts a fixed 4: 10 + 10 - 4 = 16.
  EXPECT_NEAR(V("LEVEL"), 10 + 10 - 4, 1e-9);
}

TEST_F(PlantTest, ResponsesIntoIntegerAndBooleanTagsAreRounded) {
  Start("*=tag\nname=IN\n*=tag\nname=N\ntype=integer\n*=tag\nname=B\ntype=boolean\n"
        "*=response\nfrom=IN\nto=N\n*=response\nfrom=IN\nto=B\n");
  // IN starts at 0. With gain, tau and dead left unset, the whole deviation of 2,6 reaches both
  // target tags within the first second.
  Write("IN", "2,6");
  At(1);
  // 2,6 is rounded to 3 for the integer tag. For the boolean tag the non-zero result reads back as
  // "1".
  EXPECT_EQ(Read("N"), "3");
  EXPECT_EQ(Read("B"), "1");
}

TEST_F(PlantTest, NoiseFollowsTheSeedAndChangesOncePerStep) {
  const char* text = "*=plant\nseed=5\n*=tag\nname=PV\nvalue=10\nnoise=0,5\n";
  std::vector<double> first;
  Start(text);
  // One value is recorded per whole second. Reading twice in a step must give the same number:
  // noise is drawn per step, not per read.
  for (int s = 0; s < 5; ++s) {
    At(s);
    first.push_back(V("PV"));
    EXPECT_EQ(V("PV"), first.back());  // the same within a step
  }
  // Restarting with seed 5 must reproduce the same sequence, so the noise depends only on the seed
  // and the step.
  Start(text);
  for (int s = 0; s < 5; ++s) {
    At(s);
    EXPECT_EQ(V("PV"), first[s]);
  }
  Start("*=plant\nseed=6\n*=tag\nname=PV\nvalue=10\nnoise=0,5\n");
  EXPECT_NE(V("PV"), first[0]);
  EXPECT_NE(first[0], first[1]);
  // A loose bound: noise 0,5 keeps the value well within 5 of its base of 10.
  EXPECT_LT(std::fabs(first[0] - 10), 5);
}

TEST_F(PlantTest, ScheduledStepsAndStatusCodes) {
  // Events are listed out of time order on purpose: the set at 20 comes before the set at 10 in
  // the file.
  Start(R"(
*=tag
name=WD
type=integer
value=11
*=tag
name=DIST
value=1
*=event
at=20
tag=WD
action=set
value=-1
*=event
at=10
tag=WD
action=set
value=10
*=event
at=10
tag=DIST
action=add
value=2,5
*=event
at=15
tag=DIST
action=add
value=1
)");
  EXPECT_EQ(Read("WD"), "11");
  At(9);
  EXPECT_EQ(Read("WD"), "11");
  // An event fires when the plant reaches its at= time exactly. Both t = 10 events apply together:
  // DIST becomes 1 + 2,5 = 3,5.
  At(10);
  EXPECT_EQ(Read("WD"), "10");
  EXPECT_EQ(V("DIST"), 3.5);
  At(100);  // several events fall inside one advance, in time order
  EXPECT_EQ(Read("WD"), "-1");
  // The at=15 add brings DIST to 4,5, and the at=20 set overrides the earlier set of 10.
  EXPECT_EQ(V("DIST"), 4.5);
}

// A laboratory sample takes the analysed tag's value without its noise, and the moment it was taken
// in the station's date and time form, at the step it falls in.
TEST_F(PlantTest, SampleTakesTheTrueValueAndItsMoment) {
  Start(R"(
*=tag
name=MV
*=tag
name=PV
value=2
noise=0,5
*=tag
name=LAB
*=tag
name=LABTIME
type=text
value=none
*=response
from=MV
to=PV
gain=3
*=event
at=30
action=sample
tag=LAB
from=PV
stamp=LABTIME
)");
  // MV goes from 0 to 1 at 10 s. With gain 3 and no tau, PV's true value becomes 2 + 3 = 5.
  At(10);
  ASSERT_EQ(Write("MV", "1"), kS_OK);
  At(29);
  // Before the event the stamp tag keeps the text given in the file.
  EXPECT_EQ(Read("LABTIME"), "none");
  At(100);
  // PV carries noise of 0,5, yet LAB is exactly 5, so the sample takes the value without noise.
  EXPECT_DOUBLE_EQ(V("LAB"), 5);
  // The stamp is the event's 30 s, not the 100 s the plant was advanced to in one call.
  EXPECT_EQ(Read("LABTIME"), FormatDateTime(TestStart() + seconds(30)));
}

TEST_F(PlantTest, EchoReturnsTheValueAfterItsDelay) {
  Start(R"(
*=tag
name=ALIVE
type=integer
*=tag
name=NOW
type=integer
echo=ALIVE
*=tag
name=LATER
type=integer
echo=ALIVE
delay=3
)");
  // Written at time 0, before the plant is advanced.
  Write("ALIVE", "5");
  EXPECT_EQ(Read("NOW"), "5");
  EXPECT_EQ(Read("LATER"), "0");
  At(3);
  EXPECT_EQ(Read("LATER"), "0");
  // With delay=3 the value written at 0 s is still absent at 3 s and appears at 4 s.
  At(4);
  EXPECT_EQ(Read("LATER"), "5");
  // Echo tags are read-only to clients.
  EXPECT_EQ(Write("NOW", "1"), kOPC_E_BADRIGHTS);
}

TEST(PlantFaults, QualityWordAndFailuresAndOutage) {
  SimPlant plant(ParsePlantText(R"(
*=tag
name=A
value=1
*=event
at=10
tag=A
action=quality
value=uncertain
for=5
*=event
at=20
tag=A
action=quality
value=24
*=event
at=30
tag=A
action=readfail
for=5
*=event
at=30
tag=A
action=writefail
for=5
*=event
at=40
action=unreachable
for=10
)",
                                 "t"),
                 TestStart());
  // Seconds here are absolute from TestStart(), as in PlantTest::At.
  auto at = [&](int s) { plant.AdvanceTo(TestStart() + seconds(s)); };
  std::string text;
  uint16_t q = 0;
  at(10);
  EXPECT_EQ(plant.Read(0, text, q), kS_OK);
  EXPECT_EQ(q, kQualityUncertain);
  // The uncertain quality set at 10 with for=5 is gone at 15, so a fault covers [at, at + for).
  at(15);
  plant.Read(0, text, q);
  EXPECT_EQ(q, kQualityGood);
  at(20);
  plant.Read(0, text, q);
  EXPECT_EQ(q, 24);  // bad, comm failure; lasts to the end
  // From 30 s both reads and writes fail with E_FAIL, while the quality 24 from 20 s is still in
  // force.
  at(30);
  EXPECT_EQ(plant.Read(0, text, q), kE_FAIL);
  EXPECT_EQ(plant.Write(0, "2"), kE_FAIL);
  at(35);
  // The write fault's five seconds have ended at 35 s.
  EXPECT_EQ(plant.Write(0, "2"), kS_OK);
  // The incarnation taken before the outage must differ after it. The outage counts as a server
  // restart, not just a pause.
  const uint64_t before = plant.Incarnation();
  EXPECT_TRUE(plant.Reachable());
  at(40);
  EXPECT_FALSE(plant.Reachable());
  EXPECT_NE(plant.Incarnation(), before);
  at(50);
  // for=10 from 40 s ends the outage at 50 s.
  EXPECT_TRUE(plant.Reachable());
}

// One write: tag type, the text sent, the expected result and the text read back afterwards.
struct WriteCase {
  const char* type;
  const char* text;
  OpcResult result;
  const char* read_back;
};

class PlantWriteTest : public ::testing::TestWithParam<WriteCase> {};

// The client sends text; the tag converts it to its type.
TEST_P(PlantWriteTest, ConvertsTheTextToTheTagsType) {
  const WriteCase c = GetParam();
  // Each case builds a fresh plant whose only tag, T, is index 0 and starts at 0. A refused write
  // leaves the read-back at "0".
  SimPlant plant(ParsePlantText(std::string("*=tag\nname=T\ntype=") + c.type + "\n", "t"), TestStart());
  EXPECT_EQ(plant.Write(0, c.text), c.result);
  std::string text;
  uint16_t q = 0;
  plant.Read(0, text, q);
  EXPECT_EQ(text, c.read_back);
}

// Real tags take comma or dot and read back with a comma. Small values print plainly ("-0,0015")
// and large ones in E form. Integers round 2,5 up to 3. Any non-zero number is true, and the words
// are matched in any case. Text is stored unchanged.
INSTANTIATE_TEST_SUITE_P(
    Types, PlantWriteTest,
    ::testing::Values(WriteCase{"real", "12,35", kS_OK, "12,35"}, WriteCase{"real", "12.35", kS_OK, "12,35"},
                      WriteCase{"real", "-1,5E-3", kS_OK, "-0,0015"}, WriteCase{"real", "1E20", kS_OK, "1E20"},
                      WriteCase{"real", "abc", kOPC_E_BADTYPE, "0"}, WriteCase{"real", "", kOPC_E_BADTYPE, "0"},
                      WriteCase{"real", "inf", kOPC_E_BADTYPE, "0"}, WriteCase{"real", "1,2,3", kOPC_E_BADTYPE, "0"},
                      WriteCase{"integer", "2", kS_OK, "2"}, WriteCase{"integer", "2,5", kS_OK, "3"},
                      WriteCase{"integer", "-1", kS_OK, "-1"}, WriteCase{"integer", "1E12", kOPC_E_BADTYPE, "0"},
                      WriteCase{"boolean", "true", kS_OK, "1"}, WriteCase{"boolean", "False", kS_OK, "0"},
                      WriteCase{"boolean", "-1", kS_OK, "1"}, WriteCase{"boolean", "2", kS_OK, "1"},
                      WriteCase{"boolean", "maybe", kOPC_E_BADTYPE, "0"},
                      WriteCase{"text", "Печь 1; ok", kS_OK, "Печь 1; ok"}));

// The gap goes 500 s past kMaxCatchUpSteps. Time equals that step count in seconds, so with
// one-second steps the surplus is dropped, not queued.
TEST(PlantTime, ALongGapIsCaughtUpOnlyInPart) {
  SimPlant plant(ParsePlantText("*=tag\nname=A\n", "t"), TestStart());
  plant.AdvanceTo(TestStart() + seconds(SimPlant::kMaxCatchUpSteps + 500));
  EXPECT_EQ(plant.Time(), static_cast<double>(SimPlant::kMaxCatchUpSteps));
  // Proof the surplus was dropped: one more second moves exactly one step.
  plant.AdvanceTo(TestStart() + seconds(SimPlant::kMaxCatchUpSteps + 501));
  EXPECT_EQ(plant.Time(), static_cast<double>(SimPlant::kMaxCatchUpSteps + 1));
  plant.AdvanceTo(TestStart());  // a clock set back leaves the plant where it is
  EXPECT_EQ(plant.Time(), static_cast<double>(SimPlant::kMaxCatchUpSteps + 1));
}

}  // namespace
}  // namespace velmora
