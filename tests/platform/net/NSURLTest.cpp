/*
 * Checks URL parsing, relative references, host replacement and request header fields through the
 * public calls alone. URLs are built from text, then read back part by part or as one absolute
 * string. Text that is no absolute URL must give null, which the tests compare directly.
 */
#include "platform/net/NSURL.h"

#include <gtest/gtest.h>

#include "platform/net/NSURLRequest.h"

namespace {

TEST(NSURL, ParsesPartsOfAbsoluteURLs) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    int port;  // effective
    const char* path;
    const char* query;
  } cases[] = {
      {"http://example.test/a/b?x=1", "http", "example.test", 80, "/a/b", "x=1"},
      {"HTTPS://Example.TEST:8443", "https", "Example.TEST", 8443, "/", ""},
      {"http://[::ffff:127.0.0.1]:81/d", "http", "::ffff:127.0.0.1", 81, "/d", ""},
      {"ftp://files.test/f", "ftp", "files.test", 0, "/f", ""},
      // The app's own route addresses have an empty authority, which stays empty.
      {"qor:///profile/?worksID=works_id", "qor", "", 0, "/profile/", "worksID=works_id"},
      {"qor://modal/review/?id=1", "qor", "modal", 0, "/review/", "id=1"},
  };
  // The port is the effective one: http without a port gives 80, an explicit 8443 wins over the
  // scheme, and ftp and qor give 0. An https URL with nothing after its port still has the path
  // "/".
  for (const auto& c : cases) {
    auto url = NSURL::URLWithString(c.text);
    // An assertion, because the lines below dereference the pointer.
    ASSERT_NE(url, nullptr) << c.text;
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->effectivePort(), c.port) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->query(), c.query) << c.text;
  }
  EXPECT_EQ(NSURL::URLWithString("qor:///profile/?worksID=1")->absoluteString(), "qor:///profile/?worksID=1");
  for (const char* bad : {"", "relative/path", "http://exa mple.test/", "http://[::1/"})
    EXPECT_EQ(NSURL::URLWithString(bad), nullptr) << bad;
  EXPECT_EQ(NSURL::URLWithString(std::string_view("http://a\0b/", 11)), nullptr);
}

TEST(NSURL, RelativeReferencesAndHostReplacement) {
  auto base = NSURL::URLWithString("https://static.test:8443/a/b?q");
  // The last segment "b" goes, ".." then climbs out of "/a/", and the base's query is dropped,
  // leaving "/c".
  EXPECT_EQ(NSURL::URLWithString("../c", *base)->absoluteString(), "https://static.test:8443/c");
  EXPECT_EQ(NSURL::URLWithString("http://other.test/", *base)->host(), "other.test");
  auto v4 = base->URLByReplacingHost("127.0.0.1");
  EXPECT_EQ(v4->absoluteString(), "https://127.0.0.1:8443/a/b?q");
  // An IPv6 host is given bare and gains brackets in the URL text only, where its colons would
  // otherwise run into the port; host() gives it back bare.
  auto v6 = base->URLByReplacingHost("64:ff9b::cb00:7105");
  EXPECT_EQ(v6->absoluteString(), "https://[64:ff9b::cb00:7105]:8443/a/b?q");
  EXPECT_EQ(v6->host(), "64:ff9b::cb00:7105");
}

TEST(NSURLRequest, HeaderFieldsIgnoreCase) {
  NSURLRequest request(NSURL::URLWithString("http://a.test/"));
  request.setValueForHTTPHeaderField("one", "X-Field");
  // Adding under another spelling joins the values with a comma and a space, and still leaves one
  // field.
  request.addValueForHTTPHeaderField("two", "x-field");
  EXPECT_EQ(request.valueForHTTPHeaderField("X-FIELD"), "one, two");
  EXPECT_EQ(request.allHTTPHeaderFields().size(), 1u);
  request.removeHTTPHeaderField("x-Field");
  EXPECT_FALSE(request.hasHTTPHeaderField("X-Field"));
  EXPECT_TRUE(NSStringContainsCaseInsensitive("public, NO-STORE", "no-store"));
  EXPECT_FALSE(NSStringContainsCaseInsensitive("no-cache", "no-store"));
}

}  // namespace
