/*
 * Builds small bundles on disk and checks how they answer for info values, resource paths and
 * translated strings. In most tests makeBundle writes a directory tree, bundleWithPath opens it,
 * and the test queries the result. The user's language comes from environment variables, so tests
 * that depend on it keep a ScopedLanguage alive while they query. The main bundle is shared by the
 * whole process, and the test that swaps it puts the old one back. The string table parser is also
 * tested directly, on text held in memory.
 */
#include "platform/foundation/NSBundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "platform/foundation/NSPropertyListSerialization.h"
#include "tests/support/TempDir.h"

namespace {

// Sets the locale variables a bundle reads for the life of the object.
class ScopedLanguage {
 public:
  // LANGUAGE, LC_ALL and LC_MESSAGES outrank LANG under the usual gettext and POSIX rules, so a
  // value inherited from the shell could otherwise decide the language. A null lang gives a run
  // with no LANG either.
  explicit ScopedLanguage(const char* lang)
      : language_("LANGUAGE", nullptr), all_("LC_ALL", nullptr), messages_("LC_MESSAGES", nullptr), lang_("LANG", lang) {}

 private:
  ScopedEnvironmentVariable language_, all_, messages_, lang_;
};

// A bundle with an English text table, a Simplified Chinese table in property-list
// form, a localised info key and a few resources.
std::string makeBundle(const TempDir& dir) {
  std::string root = dir.file("Sample.bundle");
  // The empty first entry creates the root itself. It has to come first because mkdir creates a
  // single level and fails if the parent is missing.
  for (const char* sub : {"", "/en.lproj", "/zh-Hans.lproj", "/styles"}) ::mkdir((root + sub).c_str(), 0755);
  Value info;
  info.set(kCFBundleIdentifierKey, "com.example.sample");
  info.set(kCFBundleExecutableKey, "sample");
  info.set(kCFBundleNameKey, "Sample");
  info.set("UIAppFonts", Value::array({"a.ttf"}));
  // The info dictionary is written in binary form and the Chinese table below as XML, so opening
  // this bundle exercises both property-list readers.
  EXPECT_TRUE(NSPropertyListSerialization::writePropertyListToFile(info, root + "/Info.plist",
                                                                  NSPropertyListBinaryFormat_v1_0));
  writeTextFile(root + "/en.lproj/Localizable.strings",
                "/* greeting */\n\"hello\" = \"Hello\";\n\"bye\" = \"Goodbye\";\n");
  // This name differs from the "Sample" in Info.plist, which lets a test tell a localised answer
  // from the raw one.
  writeTextFile(root + "/en.lproj/InfoPlist.strings", "CFBundleName = \"Sample (en)\";\n");
  writeTextFile(root + "/en.lproj/Other.strings", "\"title\" = \"Other title\";\n");
  Value zh = Value::dictionary({{"hello", "\u4f60\u597d"}});
  EXPECT_TRUE(NSPropertyListSerialization::writePropertyListToFile(zh, root + "/zh-Hans.lproj/Localizable.strings",
                                                                  NSPropertyListXMLFormat_v1_0));
  writeTextFile(root + "/cover.png", "png");
  writeTextFile(root + "/styles/theme.plist", "x");
  writeTextFile(root + "/styles/content.plist", "x");
  writeTextFile(root + "/en.lproj/notice.txt", "x");
  return root;
}

}  // namespace

TEST(NSBundle, ReadsTheInfoDictionary) {
  TempDir dir;
  Ref<NSBundle> bundle = NSBundle::bundleWithPath(makeBundle(dir));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundleIdentifier(), "com.example.sample");
  // The path is joined from the bundle path and the executable name. makeBundle creates no such
  // file, so the result must not depend on the file existing.
  EXPECT_EQ(bundle->executablePath(), bundle->bundlePath() + "/sample");
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("UIAppFonts"), Value::array({"a.ttf"}));
  EXPECT_TRUE(bundle->objectForInfoDictionaryKey("NoSuchKey").isNull());
  // infoDictionary gives the stored value, while objectForInfoDictionaryKey may give a translated
  // one. This test sets no language, so it reads the name from the raw dictionary.
  EXPECT_EQ(bundle->infoDictionary()[kCFBundleNameKey], Value("Sample"));
  EXPECT_EQ(NSBundle::bundleWithPath(bundle->bundlePath() + "/"), bundle) << "one object per directory";
}

TEST(NSBundle, InfoValuesAreLocalisedThroughTheInfoPlistTable) {
  ScopedLanguage english("en_US.UTF-8");
  TempDir dir;
  Ref<NSBundle> bundle = NSBundle::bundleWithPath(makeBundle(dir));
  EXPECT_EQ(bundle->objectForInfoDictionaryKey(kCFBundleNameKey), Value("Sample (en)"));
}

TEST(NSBundle, FindsResourcesPlainThenLocalised) {
  ScopedLanguage english("en_US.UTF-8");
  TempDir dir;
  std::string root = makeBundle(dir);
  Ref<NSBundle> bundle = NSBundle::bundleWithPath(root);
  // An empty expected path means not found. The extension may be part of the name, and the type
  // may start with a dot. A directory such as "styles" counts as a resource, but the search does
  // not descend into it: "theme" is found only when the subdirectory is given. An empty name
  // matches nothing, even with a type.
  struct Case {
    const char* name;
    const char* type;
    const char* subdirectory;
    std::string expected;
  } cases[] = {
      {"cover", "png", "", root + "/cover.png"},
      {"cover.png", "", "", root + "/cover.png"},
      {"cover", ".png", "", root + "/cover.png"},
      {"theme", "plist", "styles", root + "/styles/theme.plist"},
      {"notice", "txt", "", root + "/en.lproj/notice.txt"},
      {"styles", "", "", root + "/styles"},
      {"missing", "png", "", ""},
      {"theme", "plist", "", ""},
      {"", "png", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bundle->pathForResource(c.name, c.type, c.subdirectory), c.expected)
        << c.name << "." << c.type << " in '" << c.subdirectory << "'";
  }
  // The two files were written in the opposite order, so the result must be sorted rather than
  // left in creation order.
  EXPECT_EQ(bundle->pathsForResourcesOfType("plist", "styles"),
            (std::vector<std::string>{root + "/styles/content.plist", root + "/styles/theme.plist"}));
  // Localisations are named without their ".lproj" suffix, and ordinary directories such as
  // "styles" are left out.
  EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"en", "zh-Hans"}));
  // Opening fails with null both for a path that does not exist and for one that is a regular
  // file.
  EXPECT_EQ(NSBundle::bundleWithPath(dir.file("nothing-here")), nullptr);
  EXPECT_EQ(NSBundle::bundleWithPath(root + "/cover.png"), nullptr);
}

TEST(NSBundle, LocalisedStringsFollowTheUsersLanguageAndFallBackToTheKey) {
  // An empty table means Localizable, and an empty value means no fallback was supplied. A key
  // that is not found gives the value if there is one and otherwise the key itself; a table that
  // does not exist behaves the same way. The zh_CN rows also show the region code being matched to
  // the zh-Hans directory.
  struct Case {
    const char* lang;
    const char* key;
    const char* value;
    const char* table;
    const char* expected;
  } cases[] = {
      {"en_US.UTF-8", "hello", "", "", "Hello"},
      {"en_US.UTF-8", "missing.key", "", "", "missing.key"},
      {"en_US.UTF-8", "missing.key", "Fallback", "", "Fallback"},
      {"en_US.UTF-8", "title", "", "Other", "Other title"},
      {"en_US.UTF-8", "title", "", "NoSuchTable", "title"},
      {"zh_CN.UTF-8", "hello", "", "", "\u4f60\u597d"},
      // The Chinese table has no "bye": the key comes back rather than English.
      {"zh_CN.UTF-8", "bye", "", "", "bye"},
      // A language the bundle lacks falls back to the development localisation.
      {"fr_FR.UTF-8", "bye", "", "", "Goodbye"},
      {nullptr, "hello", "", "", "Hello"},
  };
  for (const Case& c : cases) {
    ScopedLanguage language(c.lang);
    TempDir dir;  // a fresh bundle, as tables are read once per bundle
    Ref<NSBundle> bundle = NSBundle::bundleWithPath(makeBundle(dir));
    EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected)
        << (c.lang ? c.lang : "no LANG") << " " << c.key;
  }
}

TEST(NSBundle, ParsesTheTextFormatOfStringTables) {
  // An expected value of nullopt means the text must be refused. The UTF-16 row passes its length
  // because the text contains zero bytes: 2 bytes of byte-order mark plus 8 characters of 2 bytes
  // make 18. In the escapes row, \101 is octal for 65, the letter A.
  struct Case {
    const char* what;
    std::string text;
    std::optional<Value::Dictionary> expected;
  } cases[] = {
      {"comments and spacing", "// line\n/* block\n */ \"a\"=\"1\" ;\n\n\"b\" = \"2\";",
       Value::Dictionary{{"a", "1"}, {"b", "2"}}},
      {"escapes", R"("k" = "tab\tquote\"nl\nback\\ \U00e9\U4e2d oct\101";)",
       Value::Dictionary{{"k", "tab\tquote\"nl\nback\\ \u00e9\u4e2d octA"}}},
      {"surrogate pair", R"("e" = "\UD83D\UDE00";)", Value::Dictionary{{"e", "\U0001F600"}}},
      {"unquoted words", "Title = Hello.World;", Value::Dictionary{{"Title", "Hello.World"}}},
      {"key without value", "\"same\";", Value::Dictionary{{"same", "same"}}},
      {"later entries win", "\"a\" = \"1\"; \"a\" = \"2\";", Value::Dictionary{{"a", "2"}}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF\"a\" = \"\xC3\xA9\";", Value::Dictionary{{"a", "\u00e9"}}},
      {"UTF-16 little endian", std::string("\xFF\xFE\"\0a\0\"\0=\0\"\0\xe9\0\"\0;\0", 18),
       Value::Dictionary{{"a", "\u00e9"}}},
      {"empty file", "", Value::Dictionary{}},
      {"missing semicolon", "\"a\" = \"1\"", std::nullopt},
      {"unterminated string", "\"a\" = \"1;", std::nullopt},
      {"unterminated comment", "/* \"a\" = \"1\";", std::nullopt},
      {"stray brace", "{ \"a\" = \"1\"; }", std::nullopt},
  };
  for (const Case& c : cases) {
    // The preset entry shows what happens to the caller's dictionary. On success the result must
    // equal the expected entries exactly, so old contents are replaced, not merged. On failure the
    // entry must still be there.
    Value::Dictionary out{{"untouched", "yes"}};
    bool ok = parseStringsTable(c.text, out);
    EXPECT_EQ(ok, c.expected.has_value()) << c.what;
    if (c.expected) {
      EXPECT_EQ(Value(out), Value(*c.expected)) << c.what << ": " << Value(out).description();
    } else {
      EXPECT_EQ(out.count("untouched"), 1u) << c.what;
    }
  }
}

TEST(NSBundle, MainBundleIsTheAppBundleOfTheSourceTree) {
  Ref<NSBundle> main = NSBundle::mainBundle();
  ASSERT_TRUE(main);
  // These values belong to the app's own bundle, so changing its identifier, executable name or
  // this English string means changing the test too.
  EXPECT_EQ(main->bundleIdentifier(), "com.halvik.Qor");
  EXPECT_EQ(main->objectForInfoDictionaryKey(kCFBundleExecutableKey), Value("qor"));
  ScopedLanguage english("en_US.UTF-8");
  EXPECT_EQ(main->localizedStringForKey("download.cellular-alert.cancel-button.title"), "Cancel");
}

TEST(NSBundle, TestsCanReplaceTheMainBundle) {
  TempDir dir;
  Ref<NSBundle> sample = NSBundle::bundleWithPath(makeBundle(dir));
  Ref<NSBundle> previous = NSBundle::overrideMainBundle(sample);
  EXPECT_EQ(NSBundle::mainBundle(), sample);
  // overrideMainBundle returns the bundle it displaced. Passing that back matters because later
  // tests in the same process would otherwise get the sample as their main bundle.
  NSBundle::overrideMainBundle(previous);
  EXPECT_NE(NSBundle::mainBundle(), sample);
}
