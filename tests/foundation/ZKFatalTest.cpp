/*
 * Runs ZKFatal in death tests, whose child processes keep the hook out of other tests, and matches
 * the formatted, prefixed log line, with the hook's output ahead of it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/ZKFatal.h"

TEST(ZKFatalDeathTest, LogsThePrefixedMessageAndAborts) {
  EXPECT_DEATH(ZKFatal("Stream %s prohibited, code %d.", "reopening", 7),
               "<Critical>: !!! ZKFatal: Stream reopening prohibited, code 7\\.");
}

TEST(ZKFatalDeathTest, TheCrashReporterHookHearsTheMessageFirst) {
  EXPECT_DEATH(
      {
        ZKSetFatalLogHook([](const std::string& message) { std::fprintf(stderr, "hook<%s>\n", message.c_str()); });
        ZKFatal("boom");
      },
      "hook<!!! ZKFatal: boom>\n(.|\n)*<Critical>: !!! ZKFatal: boom");
}
