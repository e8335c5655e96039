#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

TEST(QorCommand, HelpListsEverySubcommandAndSucceeds) {
  std::string out;
  ASSERT_EQ(runCommand(qorExecutable() + " --help", &out), 0);
  EXPECT_NE(out.find("usage: qor COMMAND"), std::string::npos);
  EXPECT_NE(out.find("version"), std::string::npos);
}

TEST(QorCommand, UnknownCommandFailsWithAMessage) {
  std::string out;
  EXPECT_EQ(runCommand(qorExecutable() + " no-such-command", &out, true), 2);
  EXPECT_NE(out.find("unknown command 'no-such-command'"), std::string::npos);
}

TEST(QorCommand, NoArgumentsIsAMisuse) {
  std::string out;
  EXPECT_EQ(runCommand(qorExecutable(), &out, true), 2);
}

TEST(QorCommand, DoubleDashEndsTheOptionsOfEverySubcommand) {
  struct Case {
    const char* arguments;
    int status;
    const char* output;  // a part of the output, when it succeeds
  };
  const Case cases[] = {
      {"atoms -x", 2, ""},  // an unknown option
      {"atoms -- -x", 0, "box\t6\t0\t0\t0\t-\t\"-\"\n"},
      {"atoms --align left -- --sheet", 0, "\"sheet\"\n"},
      {"atoms -- -x --align", 2, ""},  // one TEXT only
      {"breaks -- -x", 0, "char 0 U+002D HY"},
      {"breaks -x", 2, ""},
      {"detect -- '-\\(x\\)'", 0, "formula 1 5 \\(x\\)"},
      {"hyphenate -- -typesetting", 0, "-type-set-ting"},
      {"breaks -- -", 0, "char 0 U+002D HY"},
      {"breaks -", 0, "char 0 U+002D HY"},  // a lone dash is an operand
      {"breaks --", 2, ""},
      {"atoms --align", 2, ""},  // an option without its value
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(runCommand(qorExecutable() + " " + c.arguments + " 2>/dev/null", &out), c.status) << c.arguments;
    if (c.status == 0) {
      EXPECT_NE(out.find(c.output), std::string::npos) << c.arguments << "\n" << out;
    }
  }
}

// The front end and the lighter programs list the commands of qor-app, which
// holds them all, without starting it.
TEST(QorCommand, HelpListsTheCommandsOfTheOtherProgramsToo) {
  std::string app;
  ASSERT_EQ(runCommand(qorExecutable() + "-app --help", &app), 0);
  for (const char* program : {"", "-engine", "-core"}) {
    std::string out;
    ASSERT_EQ(runCommand(qorExecutable() + program + " --help", &out), 0) << program;
    EXPECT_EQ(out, app) << program;
  }
  for (const char* name : {"\n  app ", "\n  route ", "\n  hyphenate ", "\n  render ", "\n  serve "})
    EXPECT_NE(app.find(name), std::string::npos) << name;
}

// Each program loads only what its commands need: the front end nothing but
// the C++ library; `qor-engine` (the engine's) none of the network, the
// stores, the toolkit or the web engine; `qor-core` (the reader's, the data's,
// the network's) not the web engine; qor-app all of them.
TEST(QorCommand, EachProgramLoadsOnlyTheLibrariesOfItsCommands) {
  const char* kWebLibraries[] = {
      "libwebkit2gtk-",        // the web engine
      "libjavascriptcoregtk-",  // its JavaScript engine
      "libgtk-3.",             // the toolkit of its offscreen window
      "libgstreamer-",         // its media
      "libflite",              // the speech it pulls in
      "libprotobuf",           // under the phone number library of the feedback screens
      "libphonenumber",
  };
  const char* kCoreLibraries[] = {
      "libssl.",     // TLS
      "libsqlite3.",  // the user's stores
      "libleveldb.",
      "libpango-",  // the toolkit's text
  };
  const char* kEngineLibraries[] = {
      "libfreetype.",  // fonts
      "libicuuc.",     // text
      "libcairo.",     // bitmaps
      "libcrypto.",    // the layout's identifier
  };
  std::string front, engine, core, app;
  ASSERT_EQ(runCommand("ldd " + qorExecutable(), &front), 0);
  ASSERT_EQ(runCommand("ldd " + qorExecutable() + "-engine", &engine), 0);
  ASSERT_EQ(runCommand("ldd " + qorExecutable() + "-core", &core), 0);
  ASSERT_EQ(runCommand("ldd " + qorExecutable() + "-app", &app), 0);
  for (const char* library : kWebLibraries) {
    EXPECT_NE(app.find(library), std::string::npos) << library << " is not among qor-app's libraries:\n" << app;
    EXPECT_EQ(core.find(library), std::string::npos) << library << " is among qor-core's libraries:\n" << core;
    EXPECT_EQ(engine.find(library), std::string::npos) << library << " is among qor-engine's libraries:\n" << engine;
  }
  for (const char* library : kCoreLibraries) {
    EXPECT_NE(core.find(library), std::string::npos) << library << " is not among qor-core's libraries:\n" << core;
    EXPECT_EQ(engine.find(library), std::string::npos) << library << " is among qor-engine's libraries:\n" << engine;
  }
  // The transfer library and the two dozen it brings are loaded when an address
  // is first parsed, by whichever program does so: none loads them at start.
  for (const std::string* libraries : {&front, &engine, &core, &app})
    EXPECT_EQ(libraries->find("libcurl."), std::string::npos) << *libraries;
  for (const char* library : kEngineLibraries) {
    EXPECT_NE(engine.find(library), std::string::npos) << library << " is not among qor-engine's libraries:\n"
                                                       << engine;
    EXPECT_EQ(front.find(library), std::string::npos) << library << " is among qor's libraries:\n" << front;
  }
}

// A command runs in the program that holds it, whichever program was started,
// with the arguments and exit status it was given.
TEST(QorCommand, EachCommandRunsInTheProgramThatHoldsIt) {
  for (const char* program : {"", "-engine", "-core", "-app"}) {
    std::string out;
    EXPECT_EQ(runCommand(qorExecutable() + program + " hyphenate typesetting", &out), 0) << program;
    EXPECT_EQ(out, "type-set-ting\n") << program;
    EXPECT_EQ(runCommand(qorExecutable() + program + " zip-list /no/such/archive.zip", &out, true), 1) << program;
    EXPECT_NE(out.find("qor zip-list: "), std::string::npos) << program << ": " << out;
    EXPECT_EQ(runCommand(qorExecutable() + program + " route --help", &out), 0) << program;
    EXPECT_NE(out.find("usage: qor route "), std::string::npos) << program << ": " << out;
    EXPECT_EQ(runCommand(qorExecutable() + program + " no-such-command", &out, true), 2) << program;
    EXPECT_NE(out.find("qor: unknown command 'no-such-command'"), std::string::npos) << program << ": " << out;
  }
}

// Each program says which program it cannot run for a command it does not
// hold, and runs its own commands without the others.
TEST(QorCommand, SaysSoWhenTheProgramThatHoldsACommandIsMissing) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(runCommand("cp " + qorExecutable() + " " + dir.file("qor")), 0);
  EXPECT_EQ(runCommand(dir.file("qor") + " hyphenate typesetting", &out, true), 127);
  EXPECT_NE(out.find("qor: cannot run " + dir.file("qor-engine") + ": No such file or directory"),
            std::string::npos)
      << out;
  ASSERT_EQ(runCommand("cp " + qorExecutable() + "-engine " + dir.file("qor-engine")), 0);
  EXPECT_EQ(runCommand(dir.file("qor") + " hyphenate typesetting", &out), 0);
  EXPECT_EQ(out, "type-set-ting\n");
  EXPECT_EQ(runCommand(dir.file("qor-engine") + " zip-list archive.zip", &out, true), 127);
  EXPECT_NE(out.find("qor: cannot run " + dir.file("qor-core") + ": No such file or directory"), std::string::npos)
      << out;
  EXPECT_EQ(runCommand(dir.file("qor-engine") + " route qor://p/profile", &out, true), 127);
  EXPECT_NE(out.find("qor: cannot run " + dir.file("qor-app") + ": No such file or directory"), std::string::npos)
      << out;
  ASSERT_EQ(runCommand("cp " + qorExecutable() + "-core " + dir.file("qor-core")), 0);
  EXPECT_EQ(runCommand(dir.file("qor") + " zip-list " + dir.file("missing.zip"), &out, true), 1);
  EXPECT_NE(out.find("qor zip-list: "), std::string::npos) << out;
  EXPECT_EQ(runCommand(dir.file("qor") + " route qor://p/profile", &out, true), 127);
  EXPECT_NE(out.find("qor: cannot run " + dir.file("qor-app") + ": No such file or directory"), std::string::npos)
      << out;
}

// Each command's help ends with an example of it (and, where something may be
// left out, what is taken then).
TEST(QorCommand, EveryCommandsHelpShowsAnExampleOfIt) {
  std::string list;
  ASSERT_EQ(runCommand(qorExecutable() + " --help", &list), 0);
  std::istringstream lines(list.substr(list.find("Commands:\n") + 10));
  size_t commands = 0;
  for (std::string line; std::getline(lines, line);) {
    // A command's line starts with two spaces and its name; a long synopsis's summary line with more.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    ++commands;
    std::string help;
    ASSERT_EQ(runCommand(qorExecutable() + " " + name + " --help", &help), 0) << name;
    EXPECT_NE(help.find("\nexample: qor " + name), std::string::npos) << help;
  }
  EXPECT_GT(commands, 0u);
}
