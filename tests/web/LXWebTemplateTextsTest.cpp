#include "web/base/LXWebTemplateTexts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A package with the tables of the given languages, each reading "Buy" in it.
void makePackage(const TempDir& dir, std::initializer_list<std::pair<const char*, const char*>> tables) {
  for (const auto& [language, buy] : tables) {
    fs::create_directories(dir.file(std::string(language) + ".lproj"));
    writeTextFile(dir.file(std::string(language) + ".lproj/LXWebTemplates.strings"),
                  std::string("\"Buy\" = \"") + buy + "\";\n");
  }
}

// The package's texts reach a page in the language the app's own tables are
// read in, else in English, else as the pages' own English.
TEST(LXWebTemplateTexts, APageGetsTheTableOfTheAppsLanguage) {
  struct Case {
    const char* what;
    const char* locale;
    std::initializer_list<std::pair<const char*, const char*>> tables;
    const char* language;
    const char* script;
  } const cases[] = {
      {"Chinese app, Chinese table", "zh_CN.UTF-8", {{"en", "Buy"}, {"zh-Hans", "购买"}}, "zh-Hans",
       "window.qor_texts = {\"Buy\":\"购买\"};"},
      {"English app", "en_US.UTF-8", {{"en", "Buy"}, {"zh-Hans", "购买"}}, "en", "window.qor_texts = {\"Buy\":\"Buy\"};"},
      {"Chinese app, a package without Chinese", "zh_CN.UTF-8", {{"en", "Buy"}}, "en",
       "window.qor_texts = {\"Buy\":\"Buy\"};"},
      {"a package without tables", "zh_CN.UTF-8", {}, "", "window.qor_texts = {};"},
  };
  for (const Case& c : cases) {
    ScopedMainBundleLanguage language(c.locale);
    TempDir package;
    makePackage(package, c.tables);
    EXPECT_EQ(LXWebTemplateTextsLanguage(package.path()), c.language) << c.what;
    EXPECT_EQ(LXWebTemplateTextsScript(package.path()), c.script) << c.what;
  }
}

TEST(LXWebTemplateTexts, AnUnreadableTableLeavesThePagesTheirEnglish) {
  ScopedMainBundleLanguage chinese("zh_CN.UTF-8");
  TempDir package;
  fs::create_directories(package.file("zh-Hans.lproj"));
  writeTextFile(package.file("zh-Hans.lproj/LXWebTemplates.strings"), "\"Buy\" = ");
  EXPECT_EQ(LXWebTemplateTextsScript(package.path()), "window.qor_texts = {};");
}

}  // namespace
