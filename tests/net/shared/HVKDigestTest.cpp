#include <gtest/gtest.h>

#include "net/shared/HVKDigest.h"

namespace {

TEST(HVKDigestTest, StandardDigestsOfAbc) {
  EXPECT_EQ(hvk_md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(hvk_sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hvk_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hvk_sha512("abc"),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  // A string and its UTF-8 bytes give the same text; the empty input has its digest.
  EXPECT_EQ(hvk_md5(Data(std::string_view("\xc3\xa9t\xc3\xa9"))), hvk_md5("été"));
  EXPECT_EQ(hvk_md5(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(HVKDigestTest, PiecesGiveTheWholeDigestAndUnknownNamesAreInvalid) {
  HVKDigester digester("sha256");
  ASSERT_TRUE(digester.isValid());
  digester.update("a", 1);
  digester.update("bc", 2);
  EXPECT_EQ(digester.hexDigest(), hvk_sha256("abc"));
  HVKDigester unknown("crc32");
  EXPECT_FALSE(unknown.isValid());
  unknown.update("abc", 3);
  EXPECT_EQ(unknown.hexDigest(), "");
}

}  // namespace
