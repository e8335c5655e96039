/*
 * Writes property lists into a temporary directory, reads them back, and checks the values, the
 * reported format, the error output and the names left in the directory. Two kinds of null result
 * are told apart: a root of the wrong kind leaves the error unset, while a missing or unreadable
 * file sets it. Write failures are checked against the bytes of the earlier file and against the
 * directory listing, which would show a leftover temporary file.
 */
#include "foundation/ZKPropertyListSerialization.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

// Mixes strings, an integer, a real, a boolean, a date, bytes and nested containers, so a format
// that loses a type breaks the equality check. It holds no null, which would make it unwritable.
Value sampleSettings() {
  return Value::dictionary({{"name", "qor"},
                            {"count", 3},
                            {"ratio", 0.5},
                            {"enabled", true},
                            {"when", Date(1462077296)},
                            {"blob", Data(std::string_view("\x01\x02"))},
                            {"items", Value::array({"a", Value::dictionary({{"k", -1}})})}});
}

// Directory iteration has no defined order, so the names are sorted before they are compared.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(PropertyListSerialization, RoundTripsInEachWritableFormat) {
  TempDir dir;
  for (NSPropertyListFormat format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
    for (bool atomically : {true, false}) {
      // The path is the same in all four passes, so the later ones also replace an existing file,
      // in another format when the outer loop moves on.
      std::string path = dir.file("settings.plist");
      Ref<NSError> error;
      ASSERT_TRUE(zk_writeToPropertyListAtPath(sampleSettings(), path, atomically, 0, format, &error))
          << (error ? error->description() : "");
      // Starts as a format that neither pass writes, so a match below proves that the reader
      // stored the format it found.
      NSPropertyListFormat readFormat = NSPropertyListOpenStepFormat;
      Value read = zk_dictionaryWithPropertyListAtPath(path, NSPropertyListMutableContainers, &readFormat, &error);
      EXPECT_EQ(read, sampleSettings()) << read.description();
      EXPECT_EQ(readFormat, format);
      EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"settings.plist"});
    }
  }
  std::string list = dir.file("list.plist");
  ASSERT_TRUE(zk_writeToPropertyListAtPath(Value::array({1, "two"}), list, true, 0, NSPropertyListXMLFormat_v1_0));
  EXPECT_EQ(zk_arrayWithPropertyListAtPath(list), Value::array({1, "two"}));
}

TEST(PropertyListSerialization, RootOfTheOtherKindGivesNullWithoutError) {
  TempDir dir;
  std::string path = dir.file("list.plist");
  ASSERT_TRUE(zk_writeToPropertyListAtPath(Value::array({1}), path, true, 0, NSPropertyListBinaryFormat_v1_0));
  Ref<NSError> error;
  EXPECT_TRUE(zk_dictionaryWithPropertyListAtPath(path, 0, nullptr, &error).isNull());
  // The file parsed well and only its root is an array, so there is nothing for the reader to
  // report.
  EXPECT_EQ(error, nullptr);
  EXPECT_TRUE(zk_arrayWithPropertyListAtPath(dir.file("missing.plist"), 0, nullptr, &error).isNull());
  EXPECT_NE(error, nullptr);
}

TEST(PropertyListSerialization, GarbageFileGivesNullWithTheReadersError) {
  TempDir dir;
  writeTextFile(dir.file("bad.plist"), "not a property list");
  Ref<NSError> error;
  EXPECT_TRUE(zk_dictionaryWithPropertyListAtPath(dir.file("bad.plist"), 0, nullptr, &error).isNull());
  EXPECT_NE(error, nullptr);
}

TEST(PropertyListSerialization, DeeplyNestedFileGivesNullWithTheReadersError) {
  TempDir dir;
  std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
  // With the outer one this makes 30001 nested dictionaries. The reader has to stop with a
  // corrupt-file error instead of running out of stack.
  for (int i = 0; i < 30000; ++i) text += "<key>k</key><dict>";
  for (int i = 0; i < 30000; ++i) text += "</dict>";
  writeTextFile(dir.file("deep.plist"), text + "</dict></plist>");
  Ref<NSError> error;
  EXPECT_TRUE(zk_dictionaryWithPropertyListAtPath(dir.file("deep.plist"), 0, nullptr, &error).isNull());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
}

TEST(PropertyListSerialization, FailedAtomicWriteKeepsThePreviousFileAndLeavesNoTemporary) {
  TempDir dir;
  std::string path = dir.file("settings.plist");
  ASSERT_TRUE(zk_writeToPropertyListAtPath(sampleSettings(), path, true, 0, NSPropertyListXMLFormat_v1_0));
  std::string before = readTextFile(path);

  Value invalid = Value::dictionary({{"nothing", nullptr}});  // nulls have no property-list form
  EXPECT_FALSE(zk_isValidPropertyListForFormat(invalid, NSPropertyListXMLFormat_v1_0));
  EXPECT_TRUE(zk_isValidPropertyListForFormat(sampleSettings(), NSPropertyListXMLFormat_v1_0));
  Ref<NSError> error;
  EXPECT_FALSE(zk_writeToPropertyListAtPath(invalid, path, true, 0, NSPropertyListXMLFormat_v1_0, &error));
  EXPECT_NE(error, nullptr);
  EXPECT_EQ(readTextFile(path), before);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"settings.plist"});

  // Cleared so that the next check sees an error from this write and not the one left by the
  // invalid value.
  error.reset();
  EXPECT_FALSE(zk_writeToPropertyListAtPath(sampleSettings(), dir.file("no/such/dir.plist"), true, 0,
                                            NSPropertyListXMLFormat_v1_0, &error));
  EXPECT_NE(error, nullptr);
  EXPECT_FALSE(zk_writeToPropertyListAtPath(sampleSettings(), dir.file("no/such/dir.plist"), false, 0,
                                            NSPropertyListXMLFormat_v1_0, &error));
  // Neither write may create the missing parent directories, or "no" would be listed here.
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"settings.plist"});
}
