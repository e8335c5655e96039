#include "platform/foundation/NSUserDefaults.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSPropertyListSerialization.h"
#include "tests/support/TempDir.h"

TEST(NSUserDefaults, ValuesSurviveARestartOfTheStore) {
  TempDir dir;
  std::string path = dir.file("Preferences/com.example.plist");
  {
    NSUserDefaults defaults(path);
    defaults.setObject("abc123", "sessionID");
    defaults.setBool(true, "AutoLockDisabledInReader");
    defaults.setInteger(-42, "Count");
    defaults.setDouble(2.5, "Scale");
    defaults.setObject(Data(std::string_view("\x01\x02", 2)), "Blob");
    defaults.setObject(Value::array({1, "two"}), "List");
    defaults.setObject(Value::dictionary({{"k", "v"}}), "Map");
    defaults.setObject("gone", "Temporary");
    defaults.removeObjectForKey("Temporary");
    EXPECT_TRUE(defaults.synchronize());
  }
  NSUserDefaults reopened(path);
  EXPECT_EQ(reopened.stringForKey("sessionID"), "abc123");
  EXPECT_TRUE(reopened.boolForKey("AutoLockDisabledInReader"));
  EXPECT_EQ(reopened.integerForKey("Count"), -42);
  EXPECT_EQ(reopened.doubleForKey("Scale"), 2.5);
  EXPECT_EQ(reopened.dataForKey("Blob"), Data(std::string_view("\x01\x02", 2)));
  EXPECT_EQ(reopened.arrayForKey("List"), (Value::Array{1, "two"}));
  EXPECT_EQ(reopened.dictionaryForKey("Map"), (Value::Dictionary{{"k", "v"}}));
  EXPECT_TRUE(reopened.objectForKey("Temporary").isNull());

  NSPropertyListFormat format{};
  Value file = NSPropertyListSerialization::propertyListWithContentsOfFile(path, &format);
  EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
  EXPECT_EQ(file["sessionID"], Value("abc123"));
}

TEST(NSUserDefaults, RegisteredDefaultsSitUnderTheAppsValuesAndAreNotSaved) {
  TempDir dir;
  std::string path = dir.file("prefs.plist");
  NSUserDefaults defaults(path);
  defaults.registerDefaults({{"UserAgent", "qor/1.0"}, {"PageInset", 13}});
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "qor/1.0");
  defaults.setObject("custom", "UserAgent");
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "custom");
  defaults.removeObjectForKey("UserAgent");
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "qor/1.0");
  defaults.registerDefaults({{"PageInset", 15}});
  EXPECT_EQ(defaults.integerForKey("PageInset"), 15);

  defaults.setBool(true, "Other");
  NSUserDefaults reopened(path);
  EXPECT_TRUE(reopened.objectForKey("PageInset").isNull());
  EXPECT_EQ(defaults.dictionaryRepresentation(),
            (Value::Dictionary{{"Other", true}, {"PageInset", 15}, {"UserAgent", "qor/1.0"}}));
}

TEST(NSUserDefaults, TypedGettersConvertLikeNumberAndStringObjects) {
  TempDir dir;
  NSUserDefaults defaults(dir.file("p.plist"));
  defaults.setObject("12", "text12");
  defaults.setObject("YES", "textYes");
  defaults.setObject("no", "textNo");
  defaults.setObject(3.75, "real");
  defaults.setObject(Value::array({}), "list");
  struct Case {
    const char* key;
    std::optional<std::string> string;
    int64_t integer;
    bool boolean;
  } cases[] = {
      {"text12", "12", 12, true},
      {"textYes", "YES", 0, true},
      {"textNo", "no", 0, false},
      {"real", "3.75", 3, true},
      {"list", std::nullopt, 0, false},
      {"missing", std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaults.stringForKey(c.key), c.string) << c.key;
    EXPECT_EQ(defaults.integerForKey(c.key), c.integer) << c.key;
    EXPECT_EQ(defaults.boolForKey(c.key), c.boolean) << c.key;
  }
  EXPECT_EQ(defaults.arrayForKey("text12"), std::nullopt);
  EXPECT_EQ(defaults.dataForKey("text12"), std::nullopt);
}

TEST(NSUserDefaults, ResettingEveryKeyEmptiesTheFileButKeepsRegistrations) {
  TempDir dir;
  std::string path = dir.file("p.plist");
  NSUserDefaults defaults(path);
  defaults.registerDefaults({{"UserAgent", "qor"}});
  defaults.setBool(true, "RestoreNextTime");
  defaults.setObject("x", "sessionID");
  for (const auto& [key, value] : defaults.dictionaryRepresentation()) defaults.removeObjectForKey(key);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_TRUE(NSUserDefaults(path).dictionaryRepresentation().empty());
  EXPECT_EQ(defaults.stringForKey("UserAgent"), "qor");

  defaults.setBool(true, "RestoreNextTime");
  defaults.removeAllObjects();
  EXPECT_FALSE(defaults.boolForKey("RestoreNextTime"));
  EXPECT_TRUE(NSUserDefaults(path).dictionaryRepresentation().empty());
}

TEST(NSUserDefaults, RefusesValuesThatNoPropertyListHolds) {
  TempDir dir;
  NSUserDefaults defaults(dir.file("p.plist"));
  defaults.setObject(Value::array({Value()}), "broken");
  EXPECT_TRUE(defaults.objectForKey("broken").isNull());
  EXPECT_TRUE(defaults.synchronize());
}

TEST(NSUserDefaults, StandardDefaultsLiveInTheAppHomeUnderTheBundleIdentifier) {
  ScopedAppHome home;
  NSUserDefaults::resetStandardUserDefaults();
  Ref<NSUserDefaults> standard = NSUserDefaults::standardUserDefaults();
  EXPECT_EQ(standard->path(), home.path() + "/Library/Preferences/com.halvik.Qor.plist");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults(), standard);
  standard->setObject("v", "k");
  EXPECT_EQ(NSUserDefaults(standard->path()).stringForKey("k"), "v");
  NSUserDefaults::resetStandardUserDefaults();
}

TEST(NSUserDefaults, TheChangeHookHearsEveryChange) {
  TempDir dir;
  NSUserDefaults defaults(dir.file("p.plist"));
  std::vector<std::string> heard;
  NSUserDefaults::setChangeHook([&](NSUserDefaults& changed, const std::string& key) {
    EXPECT_EQ(&changed, &defaults);
    heard.push_back(key);
  });
  defaults.setObject("v", "a");
  defaults.removeObjectForKey("a");
  defaults.removeObjectForKey("a");  // nothing to remove, nothing heard
  defaults.removeAllObjects();
  NSUserDefaults::setChangeHook(nullptr);
  defaults.setObject("v", "b");
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "a", ""}));
}
