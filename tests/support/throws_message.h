// EXPECT_THROWS_MESSAGE(statement, Type, regex): the statement throws a Type whose what() matches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora::test {

// `text` with every character a regex gives a meaning to escaped: it matches itself only.
std::string Escaped(std::string_view text);

// An anchored regex that matches `text` and nothing else: for a message compared whole.
std::string Exactly(std::string_view text);

// Whether `message` holds a match of the ECMAScript `pattern`, with what went wrong when it does not.
::testing::AssertionResult MessageMatches(const char* message, const std::string& pattern);

// The type and what() of the exception being handled, for a failure's text.
std::string CurrentExceptionText();

template <class Type, class Statement>
::testing::AssertionResult ThrowsMessage(Statement&& statement, const char* statement_text,
                                         const char* type_text, const std::string& pattern) {
  try {
    statement();
  } catch (const Type& e) {
    ::testing::AssertionResult matched = MessageMatches(e.what(), pattern);
    if (!matched) matched << "\n  thrown by: " << statement_text;
    return matched;
  } catch (...) {
    return ::testing::AssertionFailure()
           << statement_text << " threw " << CurrentExceptionText() << ", not " << type_text;
  }
  return ::testing::AssertionFailure() << statement_text << " threw nothing; expected " << type_text;
}

}  // namespace velmora::test

// Like EXPECT_THROW, and the exception's what() must match `regex` (searched; anchor it with ^...$ or
// use velmora::test::Exactly to compare the whole text). Takes a streamed note like other EXPECTs.
#define EXPECT_THROWS_MESSAGE(statement, Type, regex)                                           \
  switch (0)                                                                                    \
  case 0:                                                                                       \
  default:                                                                                      \
    if (const ::testing::AssertionResult velmora_throws_result =                                \
            ::velmora::test::ThrowsMessage<Type>([&] { statement; }, #statement, #Type, regex)) \
      ;                                                                                         \
    else                                                                                        \
      ADD_FAILURE() << velmora_throws_result.message()
