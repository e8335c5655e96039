/*
 * Tests byte-level helpers in three groups: COBS framing, searching for zero-terminated runs, and
 * gzip and zlib compression. Framing and compression are checked mainly by round trips, with a few
 * fixed bytes to pin the format. Broken input has to come back as no value rather than as partial
 * data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "net/shared/HVKDataAdditions.h"

namespace {

Data bytes(std::vector<uint8_t> values) { return Data(values.data(), values.size()); }

TEST(HVKDataAdditionsTest, COBSRoundTrips) {
  // One COBS block carries at most 254 bytes other than zero. These lengths fill a block exactly,
  // pass it by one byte, and mix long runs with a zero in the middle.
  std::vector<uint8_t> long254(254, 7), long255(255, 7), long600(600, 0x41);
  long600[300] = 0;
  struct Case {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> frame;  // empty: only the round trip is checked
  } cases[] = {
      {{0x00}, {0x01, 0x01, 0x00}},
      {{0x11, 0x22, 0x00, 0x33}, {0x03, 0x11, 0x22, 0x02, 0x33, 0x00}},
      {{0x11, 0x00, 0x00}, {0x02, 0x11, 0x01, 0x01, 0x00}},
      {long254, {}},
      {long255, {}},
      {long600, {}},
  };
  // Each code byte is the distance to the next zero. In 11 22 00 33 the first zero is three places
  // from the code, giving 03 11 22, then 02 33 and the closing 00.
  for (const Case& c : cases) {
    Data encoded = hvk_encodeCOBS(bytes(c.plain));
    if (!c.frame.empty()) {
      EXPECT_EQ(encoded, bytes(c.frame));
    }
    EXPECT_EQ(std::count(encoded.begin(), encoded.end(), 0), 1) << "only the delimiter is zero";
    std::optional<Data> decoded = hvk_decodeCOBS(encoded);
    ASSERT_TRUE(decoded) << c.plain.size();
    EXPECT_EQ(*decoded, bytes(c.plain)) << c.plain.size();
  }
  // Empty data makes an empty frame, without even the delimiter, and decodes to empty data instead
  // of failing.
  EXPECT_EQ(hvk_encodeCOBS(Data()).size(), 0u);
  EXPECT_EQ(hvk_decodeCOBS(Data())->size(), 0u);
}

TEST(HVKDataAdditionsTest, COBSRefusesAShortFrame) {
  // The code 05 announces four bytes but two follow. In the last case 04 announces three, and a
  // zero cuts the block off after one.
  EXPECT_EQ(hvk_decodeCOBS(bytes({0x05, 0x11, 0x22})), std::nullopt);
  EXPECT_EQ(hvk_decodeCOBS(bytes({0xff})), std::nullopt);
  EXPECT_EQ(hvk_decodeCOBS(bytes({0x04, 0x11, 0x00, 0x22})), std::nullopt);
  // Without a delimiter the frame ends with the data.
  EXPECT_EQ(hvk_decodeCOBS(bytes({0x02, 0x11})), bytes({0x11}));
}

TEST(HVKDataAdditionsTest, NullTerminatedRanges) {
  Data data = bytes({'a', 'b', 0, 'c', 0, 'd'});
  struct Case {
    int32_t start;
    uint64_t location, length;
  } cases[] = {{0, 0, 2}, {2, 2, 0}, {3, 3, 1}, {5, NSNotFound, 0}, {6, NSNotFound, 0}, {-1, NSNotFound, 0}, {INT32_MIN, NSNotFound, 0}};
  // A start on a terminator, such as 2, gives an empty range there. The d at 5 has no zero after
  // it, so it is not found, and neither is a start at the end of the data or below zero.
  for (const Case& c : cases) {
    NSRange range = hvk_rangeOfNullTerminatedBytesFrom(data, c.start);
    EXPECT_EQ(range.location, c.location) << c.start;
    EXPECT_EQ(range.length, c.length) << c.start;
  }
}

}  // namespace

namespace {

TEST(HVKDataAdditionsTest, CompressionRoundTripsAndRefusesBrokenStreams) {
  std::string text;
  // The text repeats after 97 events, which makes sure that the compressed form is smaller than
  // the plain one.
  for (int i = 0; i < 20000; ++i) text += "event " + std::to_string(i % 97) + ";";
  Data plain(text);
  std::optional<Data> gzip = hvk_gzipDeflate(plain);
  ASSERT_TRUE(gzip);
  ASSERT_GE(gzip->size(), 10u);
  EXPECT_EQ((*gzip)[0], 0x1f);
  EXPECT_EQ((*gzip)[1], 0x8b);
  EXPECT_LT(gzip->size(), plain.size());
  EXPECT_EQ(hvk_gzipInflate(*gzip), plain);

  std::optional<Data> zlib = hvk_zlibDeflate(plain);
  ASSERT_TRUE(zlib);
  EXPECT_EQ((*zlib)[0], 0x78);
  EXPECT_EQ(hvk_zlibInflate(*zlib), plain);
  EXPECT_EQ(hvk_gzipInflate(*zlib), plain);  // either header is read
  EXPECT_FALSE(hvk_zlibInflate(*gzip));

  // Half a stream gives no value, even though its beginning could be inflated.
  EXPECT_FALSE(hvk_gzipInflate(gzip->subdata(0, gzip->size() / 2)));  // truncated
  EXPECT_FALSE(hvk_gzipInflate(Data(std::string_view("not a stream"))));
  EXPECT_TRUE(hvk_gzipDeflate(Data())->empty());
  EXPECT_TRUE(hvk_gzipInflate(Data())->empty());

  // A bomb of 16 MB inflates in linear steps.
  std::optional<Data> bomb = hvk_gzipDeflate(Data(std::vector<uint8_t>(16 << 20, 0)));
  ASSERT_TRUE(bomb);
  EXPECT_EQ(hvk_gzipInflate(*bomb)->size(), size_t{16} << 20);
  // With a limit it is refused as soon as it passes it; a stream just at the limit passes.
  EXPECT_FALSE(hvk_gzipInflate(*bomb, 1 << 20));
  // The limit is inclusive: one byte under the inflated size of 16777216 refuses the stream, and
  // exactly that size accepts it.
  EXPECT_FALSE(hvk_gzipInflate(*bomb, (size_t{16} << 20) - 1));
  EXPECT_EQ(hvk_gzipInflate(*bomb, size_t{16} << 20)->size(), size_t{16} << 20);
  EXPECT_EQ(hvk_gzipInflate(*gzip, plain.size()), plain);
}

}  // namespace
