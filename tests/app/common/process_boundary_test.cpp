/*
 * Runs four small program bodies through `runCatching`, one that returns and three that throw, and
 * compares the status and the text on standard error.
 */
#include "app/common/process_boundary.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace fdp {
namespace {

int answers(int, char**) { return 7; }
int runsOutOfMemory(int, char**) { throw std::bad_alloc(); }
// `std::bad_alloc` is a `std::exception` too, yet only this kind of failure is reported with its
// own `what()` text.
int failsInside(int, char**) { throw std::length_error("vector too long"); }
int throwsANumber(int, char**) { throw 3; }

// Whatever leaves a program's body becomes the failure status and one line on standard error.
TEST(ProcessBoundaryTest, RunCatchingTurnsEachExceptionIntoOneLine) {
  struct Case {
    int (*body)(int, char**);
    int status;
    std::string error;
  };
  const Case cases[] = {{answers, 7, ""},
                        {runsOutOfMemory, 2, "out of memory\n"},
                        {failsInside, 2, "internal error: vector too long\n"},
                        {throwsANumber, 2, "internal error\n"}};
  char program[] = "program";
  char* argv[] = {program, nullptr};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // The last argument is the failure status; 7 differs from it, so a returned status must have
    // passed through unchanged.
    const int status = runCatching(c.body, 1, argv, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    EXPECT_EQ(status, c.status) << c.error;
  }
}

}  // namespace
}  // namespace fdp
