// Exact error messages in tests. Most of the library's messages are fixed texts, so a test checks
// the kind of the error and its whole message, not a part of it:
//
//   EXPECT_THROW_MSG(parseReal("1__0"), ValueError, "\"1__0\" is not a number");
//
// passes when the statement throws a ValueError (or an error derived from it) whose what() is that
// text, and otherwise says what happened instead: another message, another kind of error, or none.
// Where a test needs the message as a value (a part of it, a message that names a temporary
// folder), thrownMessage<E>() gives it.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <utility>

namespace dovel::testing {

// The message of the error of type E that the action raises. The action is expected to fail: when
// it raises nothing, or another kind of error, the test fails at once (and goes on, so that it can
// put back what it changed) at the line of the call, and the text returned is in angle brackets,
// which no message of the library reads like.
template <typename E, typename Action>
std::string thrownMessage(Action&& action, const char* file = __builtin_FILE(),
                          int line = __builtin_LINE()) {
  try {
    std::forward<Action>(action)();
  } catch (const E& error) {
    return error.what();
  } catch (const std::exception& error) {
    ADD_FAILURE_AT(file, line) << "another kind of error: " << error.what();
    return "<another kind of error>";
  }
  ADD_FAILURE_AT(file, line) << "no error";
  return "<no error>";
}

template <typename E, typename Action>
::testing::AssertionResult throwsWithMessage(Action&& action, const char* statement,
                                             const char* kind, const std::string& expected) {
  std::string actual;
  try {
    std::forward<Action>(action)();
    actual = "it throws nothing";
  } catch (const E& error) {
    if (expected == error.what()) return ::testing::AssertionSuccess();
    actual = "it throws that error with the message\n  " + std::string(error.what());
  } catch (const std::exception& error) {
    actual = "it throws another kind of error, with the message\n  " + std::string(error.what());
  } catch (...) {
    actual = "it throws something that is not an exception";
  }
  return ::testing::AssertionFailure()
         << "Expected: " << statement << " throws " << kind << " with the message\n  " << expected
         << "\n  Actual: " << actual;
}

}  // namespace dovel::testing

// The switch keeps a following `else` of the caller from binding to the macro's `if`, as
// GoogleTest's own assertions do.
#define DOVEL_THROW_MSG_(statement, type, expected, on_failure)                              \
  switch (0)                                                                                 \
  case 0:                                                                                    \
  default:                                                                                   \
    if (const ::testing::AssertionResult dovel_thrown_ =                                     \
            ::dovel::testing::throwsWithMessage<type>([&] { statement; }, #statement, #type, \
                                                      (expected)))                           \
      ;                                                                                      \
    else                                                                                     \
      on_failure() << dovel_thrown_.message()

#define EXPECT_THROW_MSG(statement, type, expected) \
  DOVEL_THROW_MSG_(statement, type, expected, ADD_FAILURE)
#define ASSERT_THROW_MSG(statement, type, expected) \
  DOVEL_THROW_MSG_(statement, type, expected, FAIL)
