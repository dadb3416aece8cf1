// EXPECT_THROWS_MESSAGE fails on a statement that throws nothing, another type or another message.
#include "support/throws_message.h"

#include <gtest/gtest-spi.h>

#include <stdexcept>

namespace velmora::test {
namespace {

void Refuse(const char* message) { throw std::invalid_argument(message); }

TEST(ThrowsMessageTest, PassesOnTheTypeAndAMatchingMessage) {
  EXPECT_THROWS_MESSAGE(Refuse("bad value 1.5 (at most 1)"), std::invalid_argument, R"(bad value 1\.5)");
  // std::invalid_argument derives from std::logic_error, so catching the base type also passes;
  // "at most" is searched for, not anchored.
  EXPECT_THROWS_MESSAGE(Refuse("bad value 1.5 (at most 1)"), std::logic_error, "at most");
  // Exactly escapes every regex character in the message, so the whole text matches only itself.
  EXPECT_THROWS_MESSAGE(Refuse("a.b (c) [d] {e} $f ^g |h *i +j ?k \\l"), std::invalid_argument,
                        Exactly("a.b (c) [d] {e} $f ^g |h *i +j ?k \\l"));
  // Non-ASCII bytes pass through Escaped unchanged, since none of them is in its set.
  EXPECT_THROWS_MESSAGE(Refuse("значение \"FC1\" не число"), std::invalid_argument,
                        Exactly("значение \"FC1\" не число"));
}

TEST(ThrowsMessageTest, FailsOnNothingAnotherTypeOrAnotherMessage) {
  EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_MESSAGE((void)0, std::invalid_argument, "x"), "threw nothing");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_MESSAGE(throw std::runtime_error("x"), std::invalid_argument, "x"),
                          "not std::invalid_argument");
  // An int is no std::exception, so CurrentExceptionText falls to its catch-all text.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_MESSAGE(throw 7, std::invalid_argument, "x"), "unknown type");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_MESSAGE(Refuse("bad value"), std::invalid_argument, "good"),
                          "which does not match /good/");
  // An exact text is not met by a longer or a shorter one, nor by one where "." stood for any character.
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROWS_MESSAGE(Refuse("bad value!"), std::invalid_argument, Exactly("bad value")),
      "does not match");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_MESSAGE(Refuse("bad"), std::invalid_argument, Exactly("bad value")),
                          "does not match");
  EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_MESSAGE(Refuse("1x5"), std::invalid_argument, Exactly("1.5")),
                          "does not match");
}

TEST(ThrowsMessageTest, TakesANoteAndStandsAsOneStatement) {
  // The streamed note goes to ADD_FAILURE in the macro's else branch, so it appears in the
  // failure's text.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROWS_MESSAGE(Refuse("a"), std::invalid_argument, "b") << "case 3",
                          "case 3");
  bool reached = false;
  // The switch wrapper makes the macro one whole statement, so the else below binds to if
  // (!reached); the passing check leaves reached false.
  if (!reached)
    EXPECT_THROWS_MESSAGE(Refuse("a"), std::invalid_argument, "a");
  else
    reached = true;
  EXPECT_FALSE(reached);
}

}  // namespace
}  // namespace velmora::test
