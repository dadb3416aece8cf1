// EXPECT_THROWS_MESSAGE(statement, Type, regex): the statement throws a Type whose what() matches.
#include "support/throws_message.h"

#include <exception>
#include <regex>
#include <typeinfo>

namespace velmora::test {

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Each of these characters has a meaning in an ECMAScript regex, so a backslash is put before
    // it: "1.5" becomes "1\.5", which no longer matches "1x5".
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string Exactly(std::string_view text) { return "^" + Escaped(text) + "$"; }

::testing::AssertionResult MessageMatches(const char* message, const std::string& pattern) {
  if (std::regex_search(message, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "what() is \"" << message << "\",\n  which does not match /" << pattern << "/";
}

std::string CurrentExceptionText() {
  try {
    // Rethrows the exception being handled, so this must be called only from inside a catch block;
    // with none active, a bare throw calls std::terminate.
    throw;
  } catch (const std::exception& e) {
    return std::string(typeid(e).name()) + " (\"" + e.what() + "\")";
  } catch (...) {
    return "an exception of an unknown type";
  }
}

}  // namespace velmora::test
