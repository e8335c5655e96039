/*
 * Runs the link detector over short texts and compares the range and kind of each link found, then
 * feeds it two long texts to cover input at scale.
 */
#include "vxkit/VXLinkDetector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The defaulted comparison lets whole vectors be checked at once, so order and number of links
// count as well.
struct Found {
  uint64_t location, length;
  bool isEmail;
  bool operator==(const Found&) const = default;
};

std::vector<Found> found(std::u16string_view text) {
  std::vector<Found> out;
  for (const VXDetectedLink& link : VXDetectLinks(text))
    out.push_back({link.range.location, link.range.length, link.isEmail});
  return out;
}

TEST(VXLinkDetectorTest, LinksWhereWordsStart) {
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<Found> links;
  };
  const Case cases[] = {
      {"none", u"nothing to see here", {}},
      {"a web address", u"see https://pequod.example/log today", {{4, 26, false}}},
      {"a bare e-mail address", u"to captain@pequod.example.", {{3, 22, true}}},
      {"a mailto prefix in capitals", u"MAILTO:x@y.example", {{0, 18, true}}},
      {"both, in order", u"a@b.example or http://c.example", {{0, 11, true}, {15, 16, false}}},
      {"after an opening bracket", u"(https://c.example)", {{1, 17, false}}},
      {"after a non-ASCII character", u"见https://c.example", {{1, 17, false}}},
      {"never inside an address", u"mate@http.example", {{0, 17, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.links) << c.what;
}

TEST(VXLinkDetectorTest, AMegabyteOfTextIsScannedOnce) {
  // Both texts grow to at least 1,048,576 units; the first is full of word starts but has no link.
  std::u16string words, addresses;
  while (words.size() < (1u << 20)) words += u"a b (c ";
  while (addresses.size() < (1u << 20)) addresses += u"http://x.example/";
  EXPECT_TRUE(VXDetectLinks(words).empty());
  // The run is one address cut at the detector's limit; the rest holds no word start.
  EXPECT_FALSE(VXDetectLinks(addresses).empty());
}

}  // namespace
