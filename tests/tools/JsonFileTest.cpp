#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace {

// {"styles": [[[...]]]}: an object holding arrays nested `depth` levels.
std::string nestedObject(size_t depth) {
  return "{\"styles\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

}  // namespace

// Descriptions and style sheets come from files; a deep one is refused with a
// message before anything walks it, instead of exhausting the stack.
TEST(JsonFile, EveryCommandRefusesJsonNestedTooDeeply) {
  ScopedAppHome home;
  TempDir dir;
  writeTextFile(dir.file("deep.json"), nestedObject(150000));
  writeTextFile(dir.file("deep-array.json"), std::string(150000, '[') + std::string(150000, ']'));
  writeTextFile(dir.file("limit.json"), nestedObject(511));
  const std::string qor = qorExecutable() + " ";
  const std::string tooDeep = " nests deeper than 512 levels";
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"style " + dir.file("deep.json") + " p", "qor style: " + dir.file("deep.json") + tooDeep},
      {"style " + dir.file("deep-array.json") + " p", "qor style: " + dir.file("deep-array.json") + tooDeep},
      {"entity build " + dir.file("deep.json") + " " + dir.file("entity"),
       "qor entity: " + dir.file("deep.json") + tooDeep},
      {"atoms --sheet " + dir.file("deep.json") + " x", "qor atoms: " + dir.file("deep.json") + tooDeep},
      // Within the limit the document is read and its content judged as usual.
      {"style " + dir.file("limit.json") + " p", "qor style: styles: must be an object"},
      {"entity build " + dir.file("limit.json") + " " + dir.file("entity"),
       "\"paragraphs\" must be an array"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(runCommand(qor + c.arguments, &out, true), 1) << c.arguments;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.arguments << "\n" << out;
  }
}
