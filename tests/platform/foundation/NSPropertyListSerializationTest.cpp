/*
 * Checks reading and writing of property lists in XML and binary, both as round trips through the
 * serializer and against the external plistutil tool. A shared sample document feeds the
 * interchange and validity tests, while handwritten XML and binary lists supply shapes that are
 * awkward to get from a writer, such as cycles and extreme nesting. Reading reports failure as a
 * null value and writing as empty data, with the cause in an NSError passed by address. The depth
 * tests pin the same limit for both formats and both directions.
 */
#include "platform/foundation/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "tests/support/TempDir.h"

namespace {

// Mixes values that are easy to damage in conversion: text beyond ASCII and with markup
// characters, an integer above the signed range, raw bytes, nested and empty containers. The real
// is exact in binary and the date has whole seconds, so the tests can compare with plain equality
// after either format.
Value sampleDocument() {
  Value doc;
  doc.set("title", "Wörter \u4e2d\u6587 & <tags>");
  doc.set("negative", -5);
  doc.set("huge", uint64_t{18446744073709551615ULL});
  doc.set("ratio", 0.25);
  doc.set("flag", true);
  // The length is given because the first byte is zero; a view built from the pointer alone would
  // be empty.
  doc.set("blob", Data(std::string_view("\x00\x01\xfe\xff", 4)));
  doc.set("published", Date(1456819200));  // 2016-03-01T08:00:00Z
  doc.set("list", Value::array({1, "two", Value::dictionary({{"three", 3.5}})}));
  doc.set("empty", Value(Value::Dictionary{}));
  return doc;
}

// A nonzero exit is recorded without ending the test, because GoogleTest's ASSERT macros need a
// function that returns void.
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
  // "AAH+/w==" is the base64 form of the bytes 00 01 fe ff. The real has no closing tag here, so
  // the tool may print further digits after 0.25.
  for (const char* expected : {"<integer>-5</integer>", "<integer>18446744073709551615</integer>",
                               "<date>2016-03-01T08:00:00Z</date>", "<real>0.25", "<true/>", "&amp; &lt;tags&gt;",
                               "AAH+/w==", "<key>three</key>"}) {
    EXPECT_NE(xml.find(expected), std::string::npos) << expected << " missing from\n" << xml;
  }

  NSPropertyListFormat format{};
  // The reader works out the format from the data and reports it through the pointer, so a match
  // shows that the tool's output was taken as XML.
  Value back = NSPropertyListSerialization::propertyListWithData(Data(std::string_view(xml)), 0, &format, &error);
  EXPECT_EQ(format, NSPropertyListXMLFormat_v1_0);
  EXPECT_EQ(back, doc) << back.description();
}

TEST(NSPropertyListSerialization, XmlWrittenHereConvertsToBinaryWithPlistutil) {
  TempDir dir;
  Value doc = sampleDocument();
  ASSERT_TRUE(
      NSPropertyListSerialization::writePropertyListToFile(doc, dir.file("doc.xml"), NSPropertyListXMLFormat_v1_0));
  // The tool has to accept our XML first; the binary it writes then tests the reader on input from
  // another writer.
  plistutil("-i " + dir.file("doc.xml") + " -o " + dir.file("doc.bin") + " -f bin");

  NSPropertyListFormat format{};
  Ref<NSError> error;
  Value back = NSPropertyListSerialization::propertyListWithContentsOfFile(dir.file("doc.bin"), &format, &error);
  ASSERT_FALSE(back.isNull()) << error->description();
  EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
  EXPECT_EQ(back, doc) << back.description();
}

// The kind depends on the value, not on the type it was built from: whatever fits int64_t reads
// back as Int, and UInt starts at 2^63. Both integer accessors are compared as well, so converting
// a number that was read gives the same result as converting the original.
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

// XML dates are text in whole seconds, so the half second in 1456819200.5 is dropped. Binary dates
// are stored as floating-point numbers and keep it, also for moments before 1970.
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

// A lone string makes a complete XML list, but the binary writer refuses it with empty data and an
// error.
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
  // The explicit length 3 keeps the zero byte inside the string; without it the text would end
  // after "a".
  Value withNulString = Value::array({Value(std::string("a\0b", 3))});
  Value farFuture = Value::array({Date(4102444800.0 * 2)});
  Value fine = sampleDocument();
  EXPECT_TRUE(NSPropertyListSerialization::propertyListIsValidForFormat(fine, NSPropertyListXMLFormat_v1_0));
  EXPECT_TRUE(NSPropertyListSerialization::propertyListIsValidForFormat(fine, NSPropertyListBinaryFormat_v1_0));
  // The same document that passes for XML and binary is refused for OpenStep, so the answer
  // depends on the format too.
  EXPECT_FALSE(NSPropertyListSerialization::propertyListIsValidForFormat(fine, NSPropertyListOpenStepFormat));
  // Each bad document goes through the validity check for XML and through the writer for binary,
  // which shows the refusal in both formats. The error is compared by domain alone.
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
  // OpenStep text counts as unreadable here, just like plain text. Half of a binary list lacks the
  // trailer, which sits at the very end and is needed to find the objects.
  for (const Case& c : cases) {
    Ref<NSError> error;
    Value v = NSPropertyListSerialization::propertyListWithData(c.data, 0, nullptr, &error);
    EXPECT_TRUE(v.isNull()) << c.what << ": " << v.description();
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->domain(), NSCocoaErrorDomain) << c.what;
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.what;
  }
}

// A failure to get at the file keeps the system's domain and code, so callers can tell a missing
// file from a damaged one.
TEST(NSPropertyListSerialization, MissingFileGivesThePosixError) {
  TempDir dir;
  Ref<NSError> error;
  EXPECT_TRUE(NSPropertyListSerialization::propertyListWithContentsOfFile(dir.file("none.plist"), nullptr, &error)
                  .isNull());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), NSPOSIXErrorDomain);
  EXPECT_EQ(error->code(), ENOENT);
}

namespace {

std::string repeat(std::string_view text, size_t times) {
  std::string out;
  // Reserving first avoids repeated growth: 100,000 opening array tags already take 700,000 bytes.
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Arrays nested `depth` deep around one integer, in XML.
Data nestedXml(size_t depth) {
  return Data("<?xml version=\"1.0\"?><plist version=\"1.0\">" + repeat("<array>", depth) + "<integer>1</integer>" +
              repeat("</array>", depth) + "</plist>");
}

// A binary list written by hand: the arrays (lists of object indexes, the
// first is the root), then the integers 1, 2, ... as one-byte objects.
Data binaryList(const std::vector<std::vector<uint32_t>>& arrays, size_t integers) {
  // The parts follow in the order header, objects, offset table, trailer. Objects are numbered as
  // they are appended, so with n arrays the first integer has index n.
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  // Appends the highest byte first: 1000 with width 4 becomes 00 00 03 E8. The shift binds tighter
  // than the mask, so each round picks out one byte.
  auto bigEndian = [&](uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  for (const auto& references : arrays) {
    // Must come before the object's bytes are appended, since the size at this moment is where the
    // object begins.
    offsets.push_back(static_cast<uint32_t>(out.size()));
    // The low half of the marker holds counts up to 14, so two references give A2. The value 15
    // there means that the count follows as an integer object: 1000 references give AF 12 00 00 03
    // E8.
    if (references.size() < 15) {
      out += static_cast<char>(0xA0 | references.size());
    } else {
      out += '\xAF';
      out += '\x12';
      bigEndian(references.size(), 4);
    }
    // The width of 4 must agree with the reference size in the trailer, as the offsets below must
    // agree with the offset size.
    for (uint32_t reference : references) bigEndian(reference, 4);
  }
  for (size_t i = 0; i < integers; ++i) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    // The marker announces an integer of one byte, so the numbering from 1 holds for up to 255
    // integers.
    out += '\x10';
    out += static_cast<char>(i + 1);
  }
  // Taken before the table is appended, because the trailer has to give the table's start.
  uint64_t table = out.size();
  for (uint32_t offset : offsets) bigEndian(offset, 4);
  out += std::string(6, '\0');
  out += '\x04';  // offset size
  out += '\x04';  // reference size
  // Object count, root index and table start, 8 bytes each, complete the 32-byte trailer together
  // with the six zero bytes and the two sizes.
  bigEndian(offsets.size(), 8);
  bigEndian(0, 8);
  bigEndian(table, 8);
  return Data(out);
}

// Arrays nested `depth` deep around one integer, in binary.
Data nestedBinary(size_t depth) {
  std::vector<std::vector<uint32_t>> arrays;
  // Each array refers to the next index. With depth 3 the arrays are {1}, {2} and {3}, and index 3
  // is the integer placed after them.
  for (uint32_t i = 0; i < depth; ++i) arrays.push_back({i + 1});
  return binaryList(arrays, 1);
}

}  // namespace

TEST(NSPropertyListSerialization, DeepListsAreRefusedBeforeTheyAreWalked) {
  std::vector<std::vector<uint32_t>> doubling;  // each array refers twice to the next
  // The list has just 41 objects, but following each reference would reach the integer 2^40 times,
  // about a million million visits.
  for (uint32_t i = 0; i < 40; ++i) doubling.push_back({i + 1, i + 1});
  struct Case {
    const char* what;
    Data data;
    const char* reason;
  } cases[] = {
      {"XML 513 deep", nestedXml(kPropertyListMaximumDepth + 1), "nests deeper than 512 levels"},
      {"XML 100,000 deep", nestedXml(100000), "nests deeper than 512 levels"},
      {"binary 513 deep", nestedBinary(kPropertyListMaximumDepth + 1), "nests deeper than 512 levels"},
      {"binary 100,000 deep", nestedBinary(100000), "nests deeper than 512 levels"},
      {"binary doubling 40 times", binaryList(doubling, 1), "refers to its containers too often"},
      {"binary cycle", binaryList({{1}, {0}}, 0), "damaged"},
      {"binary reference past the objects", binaryList({{7}}, 1), "damaged"},
  };
  // In the cycle, objects 0 and 1 contain each other; in the last case index 7 is used although
  // there are two objects.
  for (const Case& c : cases) {
    Ref<NSError> error;
    Value v = NSPropertyListSerialization::propertyListWithData(c.data, 0, nullptr, &error);
    EXPECT_TRUE(v.isNull()) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.what;
    // The error code is the same in all cases, so the reason text shows which check refused the
    // data.
    EXPECT_NE(error->localizedFailureReason().find(c.reason), std::string::npos)
        << c.what << ": " << error->localizedFailureReason();
  }
}

// A file's keys may come in any order; many of them read in linear-logarithmic time.
TEST(NSPropertyListSerialization, AHundredThousandKeysInFallingOrderRead) {
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
  // Counts from 99999 down to 0, so the keys arrive in falling numeric order.
  for (int i = 100000; i-- > 0;) xml += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
  xml += "</dict></plist>";
  Value back = NSPropertyListSerialization::propertyListWithData(Data(xml));
  ASSERT_EQ(back.count(), 100000u);
  // The smallest key comes first although it was last in the file, so the dictionary does not keep
  // file order.
  EXPECT_EQ(back.dictionaryItems().begin()->first, "k0");
  EXPECT_EQ(back["k99999"], Value(99999));
}

TEST(NSPropertyListSerialization, ListsUpToTheDepthLimitAndSharedValuesRead) {
  Value innermost = Value::array({1});
  Value expected = innermost;
  // The innermost array is level one, and starting at 1 adds 511 more, which makes exactly 512.
  for (size_t i = 1; i < kPropertyListMaximumDepth; ++i) expected = Value::array({expected});

  for (const Data& data : {nestedXml(kPropertyListMaximumDepth), nestedBinary(kPropertyListMaximumDepth)}) {
    Ref<NSError> error;
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(data, 0, nullptr, &error), expected)
        << (error ? error->localizedFailureReason() : "");
  }
  // Comments and text that look like tags do not count.
  Data commented("<?xml version=\"1.0\"?><!-- " + repeat("<array>", 600) +
                 " --><plist version=\"1.0\"><array><string>&lt;array&gt;</string><array/></array></plist>");
  // The comment alone holds 600 opening tags, more than the limit, while the real depth is 2. A
  // scan that counted them would refuse this list.
  EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(commented),
            Value::array({"<array>", Value(Value::Array{})}));
  // One integer referred to from many places, as writers that share equal
  // values make it.
  std::vector<uint32_t> many(1000, 1);
  // All 1000 references lead to object 1, a plain integer. Sharing a value this often is accepted,
  // unlike the repeated references to containers in the doubling case.
  EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(binaryList({many}, 1)),
            Value(Value::Array(1000, Value(1))));

  // What is read can be written, in both formats, and one level more cannot.
  for (NSPropertyListFormat format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
    Data written = NSPropertyListSerialization::dataWithPropertyList(expected, format);
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(written), expected);
    Ref<NSError> error;
    // One more array around the 512 levels makes 513, and the writer refuses it, so it does not
    // produce a list that the reader would turn down.
    EXPECT_TRUE(NSPropertyListSerialization::dataWithPropertyList(Value::array({expected}), format, 0, &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
  }
}
