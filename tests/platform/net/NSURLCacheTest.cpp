/*
 * Checks a cache first by hand-built entries stored and looked up directly, then through a session
 * talking to a loopback server. The direct tests keep the disk part in a temporary directory, and
 * two of them open a second cache on that directory, which can only know what reached the disk.
 * The session test moves a manual clock instead of waiting, and counts the server's requests to
 * tell a cached answer from a loaded one.
 */
#include "platform/net/NSURLCache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dispatch/ManualClock.h"
#include "platform/net/NSURLSession.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

// The reply is a 200 with a quoted ETag, so a test can check that headers come back along with the
// body.
Ref<NSCachedURLResponse> cachedBody(const std::string& url, const std::string& body,
                                    NSURLCacheStoragePolicy policy = NSURLCacheStoragePolicy::Allowed) {
  auto response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(url), 200, NSHTTPHeaderFields{{"ETag", "\"v1\""}});
  return std::make_shared<NSCachedURLResponse>(response, Data(body), policy);
}

TEST(NSURLCache, StoresByPolicyAndSurvivesOnDisk) {
  TempDir dir;
  const std::string url = "http://a.test/x";
  {
    // The inner scope destroys this cache before the directory is opened again, so nothing held in
    // its memory can help the second one.
    NSURLCache cache(100000, 100000, dir.file("cache"));
    cache.storeCachedResponse(cachedBody(url, "disk"), requestFor(url));
    cache.storeCachedResponse(cachedBody(url + "m", "memory", NSURLCacheStoragePolicy::AllowedInMemoryOnly),
                              requestFor(url + "m"));
    cache.storeCachedResponse(cachedBody(url + "n", "never", NSURLCacheStoragePolicy::NotAllowed), requestFor(url + "n"));
    // The entry's policy allows storage here; the method alone must keep it out. The lookup
    // further down uses the same POST request.
    NSURLRequest post = requestFor(url + "p");
    post.setHTTPMethod("POST");
    cache.storeCachedResponse(cachedBody(url + "p", "post"), post);
    EXPECT_EQ(cache.cachedResponseForRequest(requestFor(url))->data().toString(), "disk");
    EXPECT_EQ(cache.cachedResponseForRequest(requestFor(url + "m"))->data().toString(), "memory");
    EXPECT_EQ(cache.cachedResponseForRequest(requestFor(url + "n")), nullptr);
    EXPECT_EQ(cache.cachedResponseForRequest(post), nullptr);
    // The body "disk" is 4 bytes, so usage has to count more than the body of the entry.
    EXPECT_GT(cache.currentDiskUsage(), 4u);
  }
  NSURLCache reopened(100000, 100000, dir.file("cache"));
  auto cached = reopened.cachedResponseForRequest(requestFor(url));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->data().toString(), "disk");
  // The field was stored as "ETag" and is asked for as "etag": names match whatever their case,
  // also after a reload from disk.
  EXPECT_EQ(std::static_pointer_cast<NSHTTPURLResponse>(cached->response())->valueForHTTPHeaderField("etag"), "\"v1\"");
  EXPECT_EQ(reopened.cachedResponseForRequest(requestFor(url + "m")), nullptr);
  // This cache wrote none of the entries itself, so removal has to cover files left by an earlier
  // instance.
  reopened.removeAllCachedResponses();
  EXPECT_EQ(reopened.currentDiskUsage(), 0u);
  EXPECT_EQ(reopened.cachedResponseForRequest(requestFor(url)), nullptr);
}

TEST(NSURLCache, ExchangesCarryingCredentialsAreNeverKeptAndEntryFilesArePrivate) {
  // A null field name means that side of the exchange gets no extra header. The kept flag is the
  // expected result both in memory and on disk.
  struct Case {
    const char* what;
    const char* requestField;
    const char* requestValue;
    const char* replyField;
    const char* replyValue;
    bool kept;
  };
  // The reply case puts the directive second in a list and in mixed case, so comparing the whole
  // value with "no-store" would not find it.
  const Case cases[] = {
      {"a plain exchange", nullptr, nullptr, nullptr, nullptr, true},
      {"a bearer token", "Authorization", "Bearer token-1", nullptr, nullptr, false},
      {"a proxy credential", "Proxy-Authorization", "Basic cHJveHk=", nullptr, nullptr, false},
      {"a cookie", "Cookie", "session=abc", nullptr, nullptr, false},
      {"a request that says no-store", "Cache-Control", "no-store", nullptr, nullptr, false},
      {"a reply that says no-store", nullptr, nullptr, "Cache-Control", "max-age=60, No-Store", false},
      {"a reply that sets a cookie", nullptr, nullptr, "Set-Cookie", "session=abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    NSURLCache cache(100000, 100000, dir.file("cache"));
    const std::string url = "http://a.test/token?code=one-time";
    NSURLRequest request = requestFor(url);
    // An entry of the plain request is there before: a secret exchange replaces nothing with itself.
    cache.storeCachedResponse(cachedBody(url, "older"), request);
    // Set only after the older entry went in, so the two exchanges share a URL and differ in this
    // header. The setter takes the value first and the field name second.
    if (c.requestField) request.setValueForHTTPHeaderField(c.requestValue, c.requestField);
    NSHTTPHeaderFields fields{{"ETag", "\"v2\""}};
    if (c.replyField) fields[c.replyField] = c.replyValue;
    auto reply = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(url), 200, fields);
    cache.storeCachedResponse(std::make_shared<NSCachedURLResponse>(reply, Data("token-body"), NSURLCacheStoragePolicy::Allowed),
                              request);
    // The lookup uses a plain request without the secret header. Where nothing may be kept, null
    // also proves that the older entry under this URL was dropped, not left to answer.
    auto cached = cache.cachedResponseForRequest(requestFor(url));
    EXPECT_EQ(cached != nullptr, c.kept);
    // Opened while the first cache is still alive, so this looks at the disk apart from the first
    // one's memory.
    NSURLCache reopened(100000, 100000, dir.file("cache"));
    EXPECT_EQ(reopened.cachedResponseForRequest(requestFor(url)) != nullptr, c.kept);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("cache"))) {
      ++files;
      // Masking with perms::all leaves the nine read, write and execute bits, which must be
      // exactly 0600: a bit for group or others fails, and so does owner execute.
      EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << entry.path();
    }
    // Two stores were made under one URL, yet a kept case ends with a single file: the second
    // replaces the first. The other cases must leave no file behind.
    EXPECT_EQ(files, c.kept ? 1u : 0u);
  }
}

TEST(NSURLCache, RemovingEverythingEmptiesEntriesHeldInMemoryAndOnDisk) {
  TempDir dir;
  NSURLCache cache(100000, 100000, dir.file("cache"));
  for (const char* url : {"http://a.test/1", "http://a.test/2"}) cache.storeCachedResponse(cachedBody(url, "both"), requestFor(url));
  // Both usages must be above zero first, or the zeros after the removal would prove nothing.
  ASSERT_GT(cache.currentMemoryUsage(), 0u);
  ASSERT_GT(cache.currentDiskUsage(), 0u);
  cache.removeAllCachedResponses();
  EXPECT_EQ(cache.currentMemoryUsage(), 0u);
  EXPECT_EQ(cache.currentDiskUsage(), 0u);
  EXPECT_EQ(cache.cachedResponseForRequest(requestFor("http://a.test/1")), nullptr);
  // Usage could be a mere counter set to zero, so the directory itself is checked for leftover
  // files.
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("cache")));
}

TEST(NSURLCache, CapacitiesEvictTheLeastRecentlyUsed) {
  TempDir dir;
  // This gives 40000 bytes of memory and 44000 of disk. The loop stores 100 bodies of 1400 bytes,
  // 140000 in all, so at most 28 bodies fit in memory and 31 on disk, even before headers are
  // counted.
  NSURLCache cache(20 * 2000, 20 * 2200, dir.file("cache"));
  for (int i = 0; i < 100; ++i) {
    std::string url = "http://a.test/" + std::to_string(i);
    cache.storeCachedResponse(cachedBody(url, std::string(1400, 'x')), requestFor(url));
  }
  EXPECT_LE(cache.currentMemoryUsage(), cache.memoryCapacity());
  EXPECT_LE(cache.currentDiskUsage(), cache.diskCapacity());
  // Nothing is looked up during the loop, so the order of use is the order of storing: entry 99 is
  // the newest and entry 0 among the first to go.
  EXPECT_NE(cache.cachedResponseForRequest(requestFor("http://a.test/99")), nullptr);
  EXPECT_EQ(cache.cachedResponseForRequest(requestFor("http://a.test/0")), nullptr);
  std::string huge = "http://a.test/huge";
  // A body of 100000 bytes exceeds both capacities on its own, so no amount of eviction could make
  // room for it.
  cache.storeCachedResponse(cachedBody(huge, std::string(100000, 'x')), requestFor(huge));
  EXPECT_EQ(cache.cachedResponseForRequest(requestFor(huge)), nullptr);
}

TEST(NSURLCache, SessionsServeFreshEntriesAndRevalidateStaleOnes) {
  ScopedAppHome home;
  ScopedManualClock clock;
  LoopbackServer server;
  int hits = 0;
  server.route("/doc", [&hits](const httplib::Request& request, httplib::Response& response) {
    ++hits;
    // The 304 carries no body, so a client that then shows "document" must have taken it from its
    // stored entry.
    if (request.get_header_value("If-None-Match") == "\"v1\"") {
      response.status = 304;
      return;
    }
    response.set_header("Cache-Control", "max-age=60");
    response.set_header("ETag", "\"v1\"");
    response.set_content("document", "text/plain");
  });
  server.route("/private", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "max-age=60, NO-STORE");
    response.set_content("private", "text/plain");
  });
  auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
  auto session = NSURLSession::sessionWithConfiguration(configuration);
  auto doc = requestFor(server.baseURL() + "/doc");
  EXPECT_EQ(fetch(session, doc).body, "document");
  // The second fetch falls within the 60 seconds of max-age, so the server has still seen one
  // request.
  EXPECT_EQ(fetch(session, doc).body, "document");
  EXPECT_EQ(server.requestCount(), 1u);
  // One second past max-age=60 makes the entry stale without any real waiting.
  clock.advance(61);
  auto revalidated = fetch(session, doc);
  EXPECT_EQ(revalidated.body, "document");
  // The caller gets the stored 200; the 304 stays between the session and the server.
  EXPECT_EQ(revalidated.response->statusCode(), 200);
  EXPECT_EQ(server.requestCount(), 2u);
  // Changing a copy leaves the policy of doc as it was. The entry has just been revalidated, yet
  // this policy must still reach the server, raising the count to 3.
  NSURLRequest reload = doc;
  reload.setCachePolicy(NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  fetch(session, reload);
  EXPECT_EQ(server.requestCount(), 3u);

  auto privateRequest = requestFor(server.baseURL() + "/private");
  fetch(session, privateRequest);
  // The lookup goes to the configuration's own cache, where the session would have put the reply.
  // Upper-case NO-STORE after max-age must still keep it out.
  EXPECT_EQ(configuration->URLCache()->cachedResponseForRequest(privateRequest), nullptr);
  NSURLRequest offline = requestFor(server.baseURL() + "/never");
  // Nothing is cached for this URL and the policy forbids loading, so the fetch has to end in an
  // error rather than go to the server.
  offline.setCachePolicy(NSURLRequestCachePolicy::ReturnCacheDataDontLoad);
  auto missing = fetch(session, offline);
  ASSERT_NE(missing.error, nullptr);
  EXPECT_EQ(missing.error->code(), NSURLErrorResourceUnavailable);
}

}  // namespace
