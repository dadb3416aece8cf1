// Tests of the UTF-8 / Windows-1251 conversion and the text helpers.
#include "model/text_codec.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Every nonzero byte except the skipped one must survive conversion to UTF-8 and back unchanged.
TEST(TextCodec, Cp1251RoundTripOfEveryByte) {
  for (int b = 1; b <= 0xFF; ++b) {
    if (b == 0x98) continue;  // unassigned in 1251
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << "byte " << b;
  }
}

// Characters that have no 1251 form and bytes that are not valid UTF-8 each become one "?", so two
// bad bytes give two.
TEST(TextCodec, CyrillicAndUnmappable) {
  EXPECT_EQ(Utf8ToCp1251("Ая"), std::string("\xC0\xFF"));
  EXPECT_EQ(Cp1251ToUtf8("\xD1\xE5\xF0\xE2\xE5\xF0"), "Сервер");
  EXPECT_EQ(Utf8ToCp1251("a€b"), "a\x88" "b");
  EXPECT_EQ(Utf8ToCp1251("x中y"), "x?y");      // no 1251 form
  EXPECT_EQ(Utf8ToCp1251("\xFF\xFEz"), "??z");  // invalid UTF-8
}

// CutUtf8 counts characters, not bytes, and a limit past the end returns the text whole. In the
// 41-character case, the cut at 30 keeps the first 30 characters and leaves out the final
// multi-byte one.
TEST(TextCodec, CutNeverSplitsACharacter) {
  EXPECT_EQ(CutUtf8("Процессор", 4), "Проц");
  EXPECT_EQ(CutUtf8("abc", 30), "abc");
  EXPECT_EQ(CutUtf8("", 3), "");
  EXPECT_EQ(Utf8Length(CutUtf8(std::string(40, 'x') + "Я", 30)), 30u);
  EXPECT_EQ(Utf8Length("ЁжZ"), 3u);
}

TEST(TextCodec, LowerCase) {
  // LowerUtf8 also lowers Cyrillic letters, while LowerAscii changes only ASCII letters.
  EXPECT_EQ(LowerUtf8("Нет CV Ёж"), "нет cv ёж");
  EXPECT_EQ(LowerAscii("LimitMIN Я"), "limitmin Я");
}

// Slashes, backslashes, tabs and dots that form ".", ".." or a leading "../" become underscores.
// An empty name becomes "_". A dot inside a name, spaces and Cyrillic letters are kept.
TEST(TextCodec, SafeFileName) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"Column", "Column"}, {"../etc/passwd", "___etc_passwd"}, {"a\\b", "a_b"},
      {"..", "__"}, {"", "_"}, {".", "_"}, {"tab\there", "tab_here"}, {"Колонна 1", "Колонна 1"},
      {"a.b", "a.b"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace velmora
