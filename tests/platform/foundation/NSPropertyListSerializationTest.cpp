#include "platform/foundation/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "tests/support/TempDir.h"

namespace {

Value sampleDocument() {
  Value doc;
  doc.set("title", "Wörter \u4e2d\u6587 & <tags>");
  doc.set("negative", -5);
  doc.set("huge", uint64_t{18446744073709551615ULL});
  doc.set("ratio", 0.25);
  doc.set("flag", true);
  doc.set("blob", Data(std::string_view("\x00\x01\xfe\xff", 4)));
  doc.set("published", Date(1456819200));  // 2016-03-01T08:00:00Z
  doc.set("list", Value::array({1, "two", Value::dictionary({{"three", 3.5}})}));
  doc.set("empty", Value(Value::Dictionary{}));
  return doc;
}

std::string plistutil(const std::string& args) {
  std::string out;
  EXPECT_EQ(runCommand("plistutil " + args, &out, true), 0) << out;
  return out;
}

}  // namespace

TEST(NSPropertyListSerialization, BinaryWrittenHereReadsBackThroughPlistutil) {
  TempDir dir;
  Value doc = sampleDocument();
  Ref<NSError> error;
  ASSERT_TRUE(NSPropertyListSerialization::writePropertyListToFile(doc, dir.file("doc.plist"),
                                                                   NSPropertyListBinaryFormat_v1_0, &error))
      << (error ? error->description() : "");
  EXPECT_TRUE(readTextFile(dir.file("doc.plist")).starts_with("bplist00"));

  std::string xml = plistutil("-i " + dir.file("doc.plist") + " -f xml");
  for (const char* expected : {"<integer>-5</integer>", "<integer>18446744073709551615</integer>",
                               "<date>2016-03-01T08:00:00Z</date>", "<real>0.25", "<true/>", "&amp; &lt;tags&gt;",
                               "AAH+/w==", "<key>three</key>"}) {
    EXPECT_NE(xml.find(expected), std::string::npos) << expected << " missing from\n" << xml;
  }

  NSPropertyListFormat format{};
  Value back = NSPropertyListSerialization::propertyListWithData(Data(std::string_view(xml)), 0, &format, &error);
  EXPECT_EQ(format, NSPropertyListXMLFormat_v1_0);
  EXPECT_EQ(back, doc) << back.description();
}

TEST(NSPropertyListSerialization, XmlWrittenHereConvertsToBinaryWithPlistutil) {
  TempDir dir;
  Value doc = sampleDocument();
  ASSERT_TRUE(
      NSPropertyListSerialization::writePropertyListToFile(doc, dir.file("doc.xml"), NSPropertyListXMLFormat_v1_0));
  plistutil("-i " + dir.file("doc.xml") + " -o " + dir.file("doc.bin") + " -f bin");

  NSPropertyListFormat format{};
  Ref<NSError> error;
  Value back = NSPropertyListSerialization::propertyListWithContentsOfFile(dir.file("doc.bin"), &format, &error);
  ASSERT_FALSE(back.isNull()) << error->description();
  EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
  EXPECT_EQ(back, doc) << back.description();
}

TEST(NSPropertyListSerialization, IntegerKindsSurviveBothFormats) {
  struct Case {
    Value number;
    Value::Type kind;
  } cases[] = {
      {Value(0), Value::Type::Int},
      {Value(-1), Value::Type::Int},
      {Value(std::numeric_limits<int64_t>::min()), Value::Type::Int},
      {Value(std::numeric_limits<int64_t>::max()), Value::Type::Int},
      {Value(uint64_t{1} << 63), Value::Type::UInt},
      {Value(std::numeric_limits<uint64_t>::max()), Value::Type::UInt},
      // Small unsigned numbers are stored as plain integers; they compare equal.
      {Value(7u), Value::Type::Int},
  };
  for (auto format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
    for (const Case& c : cases) {
      Value doc = Value::array({c.number});
      Data data = NSPropertyListSerialization::dataWithPropertyList(doc, format);
      ASSERT_FALSE(data.empty());
      Value back = NSPropertyListSerialization::propertyListWithData(data);
      EXPECT_EQ(back.at(0).type(), c.kind) << c.number.description() << " in format " << format;
      EXPECT_EQ(back.at(0), c.number) << back.description();
      EXPECT_EQ(back.at(0).asUInt64(), c.number.asUInt64());
      EXPECT_EQ(back.at(0).asInt64(), c.number.asInt64());
    }
  }
}

TEST(NSPropertyListSerialization, DatesKeepFractionsInBinaryAndWholeSecondsInXml) {
  struct Case {
    double seconds;  // since 1970
    NSPropertyListFormat format;
    double expected;
  } cases[] = {
      {1456819200.5, NSPropertyListBinaryFormat_v1_0, 1456819200.5},
      {1456819200.5, NSPropertyListXMLFormat_v1_0, 1456819200},
      {-315619200, NSPropertyListBinaryFormat_v1_0, -315619200},  // 1960, before both epochs
      {978307200, NSPropertyListXMLFormat_v1_0, 978307200},
  };
  for (const Case& c : cases) {
    Data data = NSPropertyListSerialization::dataWithPropertyList(Value::array({Date(c.seconds)}), c.format);
    Value back = NSPropertyListSerialization::propertyListWithData(data);
    ASSERT_TRUE(back.at(0).isDate()) << back.description();
    EXPECT_DOUBLE_EQ(back.at(0).date().timeIntervalSince1970(), c.expected) << c.seconds;
  }
}

TEST(NSPropertyListSerialization, ScalarRootsAreXmlOnly) {
  Data xml = NSPropertyListSerialization::dataWithPropertyList(Value("alone"), NSPropertyListXMLFormat_v1_0);
  EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(xml), Value("alone"));
  Ref<NSError> error;
  EXPECT_TRUE(
      NSPropertyListSerialization::dataWithPropertyList(Value("alone"), NSPropertyListBinaryFormat_v1_0, 0, &error)
          .empty());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
}

TEST(NSPropertyListSerialization, ValidityFollowsWhatTheFormatsCanHold) {
  Value withNull = Value::dictionary({{"a", Value()}});
  Value withNulString = Value::array({Value(std::string("a\0b", 3))});
  Value farFuture = Value::array({Date(4102444800.0 * 2)});
  Value fine = sampleDocument();
  EXPECT_TRUE(NSPropertyListSerialization::propertyListIsValidForFormat(fine, NSPropertyListXMLFormat_v1_0));
  EXPECT_TRUE(NSPropertyListSerialization::propertyListIsValidForFormat(fine, NSPropertyListBinaryFormat_v1_0));
  EXPECT_FALSE(NSPropertyListSerialization::propertyListIsValidForFormat(fine, NSPropertyListOpenStepFormat));
  for (const Value& bad : {withNull, withNulString, farFuture}) {
    EXPECT_FALSE(NSPropertyListSerialization::propertyListIsValidForFormat(bad, NSPropertyListXMLFormat_v1_0))
        << bad.description();
    Ref<NSError> error;
    EXPECT_TRUE(NSPropertyListSerialization::dataWithPropertyList(bad, NSPropertyListBinaryFormat_v1_0, 0, &error)
                    .empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
  }
}

TEST(NSPropertyListSerialization, UnreadableDataGivesACorruptError) {
  Data binary = NSPropertyListSerialization::dataWithPropertyList(sampleDocument(), NSPropertyListBinaryFormat_v1_0);
  struct Case {
    const char* what;
    Data data;
  } cases[] = {
      {"empty data", Data()},
      {"plain text", Data(std::string_view("hello"))},
      {"OpenStep text", Data(std::string_view("{ a = b; }"))},
      {"truncated binary", binary.subdata(0, binary.size() / 2)},
      {"broken XML", Data(std::string_view("<?xml version=\"1.0\"?><plist><dict><key>a</key><string>x</dict>"))},
  };
  for (const Case& c : cases) {
    Ref<NSError> error;
    Value v = NSPropertyListSerialization::propertyListWithData(c.data, 0, nullptr, &error);
    EXPECT_TRUE(v.isNull()) << c.what << ": " << v.description();
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain) << c.what;
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.what;
  }
}

TEST(NSPropertyListSerialization, MissingFileGivesThePosixError) {
  TempDir dir;
  Ref<NSError> error;
  EXPECT_TRUE(NSPropertyListSerialization::propertyListWithContentsOfFile(dir.file("none.plist"), nullptr, &error)
                  .isNull());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), NSPOSIXErrorDomain);
  EXPECT_EQ(error->code(), ENOENT);
}
