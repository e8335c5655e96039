#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

TEST(ChapterCommandTest, DumpPrintsThePrettyPrintersText) {
  ScopedAppHome home;
  TempDir dir;
  ASSERT_EQ(runCommand("/usr/bin/python3 -c \"import zipfile\n"
                       "with zipfile.ZipFile('" + dir.file("c.zip") + "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('content', '[{\\\"type\\\": \\\"headline\\\", \\\"id\\\": 1, "
                       "\\\"data\\\": {\\\"text\\\": \\\"One\\\"}}]')\""),
            0);
  int status = 0;
  std::string out = runQor("chapter dump " + dir.file("c.zip"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "Headline Block {\n"
            "   .id: 1\n"
            "   Text {\n"
            "       .text: \"One\"\n"
            "   } /* End of Text */\n"
            "} /* End of Block */\n");

  writeTextFile(dir.file("bad.zip"), "no zip");
  runQor("chapter dump " + dir.file("bad.zip"), &status);
  EXPECT_EQ(status, 1);
  runQor("chapter", &status);
  EXPECT_EQ(status, 2);
}
