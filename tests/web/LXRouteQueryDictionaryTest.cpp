/*
 * Checks the two parts that routes are read with: a dictionary that keeps a list of values for
 * each key, and a parser that splits an address without changing its text.
 */
#include "app/LXRouter.h"

#include <gtest/gtest.h>

namespace {

TEST(LXRouteQueryDictionary, ListsAndFirstValues) {
  auto query = LXRouteQueryDictionary::create();
  query->updateWithDictionary(Value::dictionary({{"a", Value::array({1, 2})}, {"b", "x"}}));
  query->addObject(3, "a");
  query->addObject("new", "c");
  // The list is now 1, 2, 3 and a plain lookup gives its first value.
  EXPECT_EQ((*query)["a"], Value(1));
  EXPECT_EQ(*query->objectListForKey("a"), (Value::Array{1, 2, 3}));
  // Setting an empty value keeps the key with an empty list: the lookup is null, the list still
  // exists, and the flattened dictionary leaves the key out.
  query->setObject({}, "b");
  EXPECT_TRUE(query->objectForKey("b").isNull());
  EXPECT_NE(query->objectListForKey("b"), nullptr);
  EXPECT_EQ(query->dictionaryByRemovingMultipleValues(), Value::dictionary({{"a", 1}, {"c", "new"}}));

  auto copied = query->copy();
  query->removeObjectForKey("a");
  EXPECT_EQ(query->objectListForKey("a"), nullptr);
  // The copy has lists of its own, so removing the key from the original does not reach it.
  EXPECT_EQ(*copied->objectListForKey("a"), (Value::Array{1, 2, 3}));
  query->updateWithDictionary(Value("not a dictionary"));
  EXPECT_EQ(query->dictionaryOfLists(), Value::dictionary({{"b", Value::Array{}}, {"c", Value::array({"new"})}}));
}

TEST(LXRouteURL, SplitsAddressesAsWritten) {
  // Letter case and "%20" stay as written, and the "?" after "#" belongs to the fragment.
  auto full = LXRouteURL::parse("QOR://user@Modal:80/a%20b/?x=1#f?g");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->scheme, "QOR");
  EXPECT_EQ(full->host, "Modal");
  EXPECT_EQ(full->userInfo, "user");
  EXPECT_EQ(full->port, "80");
  EXPECT_EQ(full->path, "/a%20b/");
  EXPECT_EQ(full->query, "x=1");
  EXPECT_EQ(full->fragment, "f?g");

  auto bare = LXRouteURL::parse("/profile?worksID=1");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->scheme);
  EXPECT_FALSE(bare->host);
  EXPECT_EQ(bare->path, "/profile");

  auto ipv6 = LXRouteURL::parse("http://[::1]:8080/x");
  ASSERT_TRUE(ipv6);
  EXPECT_EQ(ipv6->host, "[::1]");
  EXPECT_EQ(ipv6->port, "8080");

  // Refused are an empty address, a raw space, unescaped bytes beyond ASCII and a port that is not
  // a number.
  EXPECT_FALSE(LXRouteURL::parse(""));
  EXPECT_FALSE(LXRouteURL::parse("qor://p/a b"));
  EXPECT_FALSE(LXRouteURL::parse("qor://p/\xc3\xa9"));
  EXPECT_FALSE(LXRouteURL::parse("http://h:8x/"));
}

}  // namespace
