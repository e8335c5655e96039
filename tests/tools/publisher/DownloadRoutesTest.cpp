/*
 * Drives the download side of a publisher server over loopback HTTP. A test posts for a works'
 * manifest, cuts the absolute addresses in the reply down to path and query, fetches those and
 * compares bytes, ETags and statuses with the sample files. Purchases, dropped transfers, scripted
 * replies and holds are set directly on the server object, beside the HTTP traffic, and have to be
 * in place before the request they are meant to change. The fixture starts a server and signs the
 * reader in for each test, so such settings belong to one test's server.
 */
#include "tools/publisher/DownloadRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/ZKZipFileArchive.h"
#include "foundation/ZKZipFileArchiveEntry.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"
#include "tests/tools/publisher/PublisherClient.h"
#include "tools/publisher/PublisherServer.h"

namespace {

class DownloadRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use the
    // server and the bearer without checking them again.
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    // The port is read back from the running server, so the client can be made only once the start
    // has succeeded.
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(10, 0);
    bearer = readerBearer(*client);
    ASSERT_FALSE(bearer.empty());
  }

  // The fixture's reader (or another account of it) signed in on the client's
  // server; empty when the sign-in fails.
  static httplib::Headers readerBearer(httplib::Client& client, const std::string& user = "reader",
                                       const std::string& password = "fixture-pass-1") {
    auto tokens = client.Post("/service/auth2/token", httplib::Params{{"grant_type", "password"},
                                                                      {"username", user},
                                                                      {"password", password},
                                                                      {"client_id", kClientID},
                                                                      {"client_secret", kClientSecret}});
    // The result is empty when no reply arrived, so it is tested before its status is read.
    if (!tokens || tokens->status != 200) return {};
    return {{"Authorization", "Bearer " + json(tokens->body)["access_token"].string()}};
  }

  // A user made a moment ago, who owns nothing and has no credits.
  httplib::Headers newUserBearer() {
    // The body is joined from plain strings with no escaping, which works as long as the two
    // constants hold no quote or backslash.
    auto tokens = client->Post("/api/v2/account/register_device",
                               "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}",
                               "application/json");
    if (!tokens || tokens->status != 200) return {};
    return {{"Authorization", "Bearer " + json(tokens->body)["access_token"].string()}};
  }

  // Empty headers stand for the fixture's bearer, because a default argument cannot name a
  // non-static member. This helper therefore cannot send a request without a bearer; a test that
  // wants one posts by itself.
  httplib::Result manifest(uint64_t worksID, const std::string& body = R"({"format":"json","version":3})",
                           const httplib::Headers& as = {}) {
    return client->Post(("/api/v2/works/" + std::to_string(worksID) + "/manifest").c_str(), as.empty() ? bearer : as,
                        body, "application/json");
  }

  // The path and query of an absolute address the server gave.
  std::string target(const Value& url) {
    std::string text = url.string();
    return text.substr(text.find('/', text.find("//") + 2));
  }

  std::string sample(const std::string& name) { return readTextFile(sourceDir() + "/resources/sample/" + name); }

  // Declared before the client, so it is destroyed after it.
  std::unique_ptr<PublisherServer> server;
  std::unique_ptr<httplib::Client> client;
  httplib::Headers bearer;
};

TEST_F(DownloadRoutesTest, TheManifestGivesSignedAddressesForEveryPackageAndTheComposite) {
  auto reply = manifest(1);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200) << reply->body;
  Value stored = json(sample("book/manifest"));
  Value served = json(reply->body);
  EXPECT_EQ(served["title"], stored["title"]);
  // Fatal, because the loop below indexes three packages.
  ASSERT_EQ(served["packages"].count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Value& package = served["packages"].at(i);
    EXPECT_EQ(package["payload"], stored["packages"].at(i)["payload"]);
    // No bearer goes with this request: the signed address alone has to be enough to get the
    // bytes.
    auto body = client->Get(target(package["url"]).c_str());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->status, 200);
    // The sample file is named by the package's id. Comparing inside EXPECT_TRUE keeps a mismatch
    // from printing two whole archives.
    EXPECT_TRUE(body->body == sample("book/" + std::to_string(package["id"].asUInt64())));
    // The manifest gives the bare tag, while the header carries it in double quotes as HTTP
    // requires.
    EXPECT_EQ(body->get_header_value("ETag"), "\"" + package["etag"].string() + "\"");
  }
  ASSERT_TRUE(served["composite"]["etag"].isString());
  auto composite = client->Get(target(served["composite"]["url"]).c_str());
  ASSERT_TRUE(composite);
  EXPECT_TRUE(composite->body == sample("composite.zip"));
}

// The chapter document of a served package's "content" entry.
Value packageContent(const std::string& zip) {
  // The archive is opened from a file, so the bytes pass through a temporary directory, which has
  // to outlive the reading of the entry.
  TempDir dir;
  writeTextFile(dir.file("package"), zip);
  Ref<ZKZipFileArchive> archive = ZKZipFileArchive::archiveWithContentsOfFile(dir.file("package"));
  // A bad archive or a missing entry fails nothing here; the string returned in place of the
  // document leaves that to the caller's comparison.
  if (!archive || !archive->dictionaryOfEntries().count("content")) return Value("<no content entry>");
  return json(std::string(archive->dictionaryOfEntries().at("content")->rawData().view()));
}

// Runs one manifest request per row and checks three separate things: ownership, which packages
// carry an address, and whether the composite is offered. A free works shows why they are
// separate, as it is not owned and yet is given whole.
TEST_F(DownloadRoutesTest, AManifestAddressesOnlyWhatTheReaderOwnsOrWhatIsFree) {
  const httplib::Headers newUser = newUserBearer();
  ASSERT_FALSE(newUser.empty());
  const httplib::Headers second = readerBearer(*client, "second", "fixture-pass-2");
  ASSERT_FALSE(second.empty());
  struct Case {
    const char* what;
    // Refers to one of the named header sets (newUser, second or bearer), which outlive the table.
    const httplib::Headers& as;
    uint64_t worksID;
    bool owned;
    std::vector<uint64_t> addressed;  // packages with a "url", in manifest order
    // Expected true in the rows where a priced package is withheld. Works 2 shows both sides:
    // partial for the new account, not partial for the account that bought chapter 2001.
    bool partial;
    bool composite;
  } cases[] = {
      {"a new account's priced book gives nothing", newUser, 1, false, {}, true, false},
      {"a new account's priced tale gives nothing", newUser, 3023, false, {}, true, false},
      {"a serial's priced chapter is not given", newUser, 2, false, {}, true, false},
      {"a free book is given whole", newUser, 3, false, {3001}, false, false},
      {"a tale free for a while is given whole", newUser, 3003, false, {3003001}, false, false},
      {"the reader's own book is given whole", bearer, 1, true, {1001, 1002, 1003}, false, true},
      {"a bought chapter is given", second, 2, true, {2001}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto reply = manifest(c.worksID, R"({"format":"json","version":3})", c.as);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    const Value served = json(reply->body);
    EXPECT_EQ(served["has_owned"], Value(c.owned));
    EXPECT_EQ(served["is_partial"], Value(c.partial));
    std::vector<uint64_t> addressed;
    // A package listed without an address is not counted. Order matters too, since the vectors are
    // compared element by element: works 1 has to give 1001, 1002, 1003 for its owner.
    for (const Value& package : served["packages"].arrayItems())
      if (package["url"].isString()) addressed.push_back(package["id"].asUInt64());
    EXPECT_EQ(addressed, c.addressed);
    EXPECT_EQ(served["composite"].isDictionary(), c.composite);
    // The works' own reply says the same of ownership.
    auto works = client->Get(("/api/v2/works/" + std::to_string(c.worksID)).c_str(), c.as);
    ASSERT_TRUE(works);
    EXPECT_EQ(json(works->body)["has_owned"], Value(c.owned));
  }
}

TEST_F(DownloadRoutesTest, EveryOtherWorksOnSaleDownloadsAsASmallBookUnderItsOwnTitle) {
  struct Case {
    const char* what;
    uint64_t worksID;
    const char* title;
    uint64_t packageID;
    const char* etag;  // "": one made from the package's bytes
  } cases[] = {
      {"a fixture works keeps its package's id and etag", 4, "A Priced Novel", 4001, "e4001-1"},
      {"a tale of the store's shelf", 3002, "Tale of the Harbour 2", 3002001, ""},
      {"a line of the sample cart", 9701, "The Lighthouse Keeper's Almanac", 9701001, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // 1001 is the reader's user id here, not the package of the same number. The purchase comes
    // before the manifest request because a priced package gets no address until it is owned.
    server->addPurchase(1001, c.worksID);
    auto reply = manifest(c.worksID);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    Value served = json(reply->body);
    EXPECT_EQ(served["title"], Value(c.title));
    ASSERT_EQ(served["packages"].count(), 1u) << reply->body;
    const Value& package = served["packages"].at(0);
    EXPECT_EQ(package["id"].asUInt64(), c.packageID);
    const std::string etag = package["etag"].string();
    // Looks at the first character, so an empty expected tag goes to the other branch, where rfind
    // from position 0 tests that the tag starts with "made-".
    if (*c.etag) EXPECT_EQ(etag, c.etag);
    else EXPECT_EQ(etag.rfind("made-", 0), 0u) << etag;
    // The table of contents has to point at the package that was served, or a chapter could not be
    // matched with its download.
    EXPECT_EQ(served["toc"].at(0)["package_id"], package["id"]);

    auto body = client->Get(target(package["url"]).c_str());
    ASSERT_TRUE(body);
    ASSERT_EQ(body->status, 200);
    EXPECT_EQ(body->get_header_value("ETag"), "\"" + etag + "\"");
    // The chapter opens with the works' title, as its first line.
    Value content = packageContent(body->body);
    // The title is looked for in the text of the first paragraph of the first chapter, inside the
    // downloaded archive, so this covers the made package as well as the manifest's own title
    // field.
    EXPECT_EQ(content.at(0)["data"]["paragraphs"].at(0)["data"]["text"], Value(c.title)) << body->body;

    // An update check agrees with what downloads.
    auto etags = client->Get(("/api/v2/works/" + std::to_string(c.worksID) + "/packages_etag").c_str(), bearer);
    ASSERT_TRUE(etags);
    // The etag list holds bare tags, one per package, so a works with a single package gives an
    // array of one.
    EXPECT_EQ(json(etags->body), Value::array({etag})) << etags->body;
  }
  // Neither a works the catalogue lacks nor a column's chapter (read on the web) has one.
  for (uint64_t unserved : {8999, 201}) {
    // Neither works has been bought, yet the expected answer is 404. That differs from a priced
    // works on sale, which answers 200 with no address.
    auto reply = manifest(unserved);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404) << unserved;
  }
}

TEST_F(DownloadRoutesTest, AMadeUpBookIsTheSameOnEveryStart) {
  server->addPurchase(1001, 3002);
  auto first = manifest(3002);
  ASSERT_TRUE(first);
  // Taken as a copy, since the parsed document it comes from is a temporary.
  const Value package = json(first->body)["packages"].at(0);
  auto bytes = client->Get(target(package["url"]).c_str());
  ASSERT_TRUE(bytes);

  // The second server runs while the first is still up. Each has its own port, and the purchase
  // and the sign-in are repeated on the new one.
  auto again = PublisherServer::start(PublisherServerOptions{});
  ASSERT_TRUE(again);
  again->addPurchase(1001, 3002);
  httplib::Client other("127.0.0.1", again->port());
  const httplib::Headers otherBearer = readerBearer(other);
  ASSERT_FALSE(otherBearer.empty());
  // Written out in full because manifest() is tied to the fixture's client and bearer.
  auto second = other.Post("/api/v2/works/3002/manifest", otherBearer, R"({"format":"json","version":3})",
                           "application/json");
  ASSERT_TRUE(second);
  const Value secondPackage = json(second->body)["packages"].at(0);
  // A resumed download offers its tag back in If-Range, so a tag that changed between starts would
  // force the whole package to be fetched again.
  EXPECT_EQ(secondPackage["etag"], package["etag"]);
  auto secondBytes = other.Get(target(secondPackage["url"]).c_str());
  ASSERT_TRUE(secondBytes);
  EXPECT_TRUE(secondBytes->body == bytes->body);
}

TEST_F(DownloadRoutesTest, ManifestRequestsNeedABearerAndTheFormat) {
  // Posted directly, because manifest() would add the fixture's bearer.
  auto unsigned_ = client->Post("/api/v2/works/1/manifest", R"({"format":"json","version":3})", "application/json");
  ASSERT_TRUE(unsigned_);
  EXPECT_EQ(unsigned_->status, 400);
  auto wrongVersion = manifest(1, R"({"format":"json","version":2})");
  ASSERT_TRUE(wrongVersion);
  EXPECT_EQ(wrongVersion->status, 400);
  // Bearer and body are both right here, which leaves the works as the cause of the 404.
  auto unknown = manifest(999);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(DownloadRoutesTest, PackageAddressesAreCheckedByTheirSignature) {
  // The signed address is taken straight from the server, so this test does not depend on the
  // manifest.
  std::string good = target(Value(server->downloads().packageURL(1, "1001")));
  std::string path = DownloadRoutes::packagePath(1, "1001");
  // The changed signature replaces the last character with one that is sure to differ: a final '0'
  // becomes '1', and anything else becomes '0'. The row for another package joins the path of 1002
  // to the query signed for 1001, cut from the '?' onwards, so it shows that the signature covers
  // the path.
  struct Case {
    const char* why;
    std::string target;
    int status;
  } cases[] = {
      {"the signed address", good, 200},
      {"no query", path, 403},
      {"a changed signature", good.substr(0, good.size() - 1) + (good.back() == '0' ? "1" : "0"), 403},
      {"another package under the same signature",
       DownloadRoutes::packagePath(1, "1002") + good.substr(good.find('?')), 403},
      {"an expired address", path + "?expires=1&signature=00", 403},
  };
  for (const auto& c : cases) {
    auto reply = client->Get(c.target.c_str());
    ASSERT_TRUE(reply) << c.why;
    EXPECT_EQ(reply->status, c.status) << c.why;
  }
}

TEST_F(DownloadRoutesTest, HEADAndRangesAnswerAsAResumableDownloadNeeds) {
  std::string url = target(Value(server->downloads().packageURL(1, "1001")));
  std::string whole = sample("book/1001");
  auto head = client->Head(url.c_str());
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // A HEAD reply has no body, so this header is how a client learns the size before it asks for
  // ranges.
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(whole.size()));
  EXPECT_EQ(head->get_header_value("ETag"), "\"sample-1001-1\"");

  // The tag in If-Range matches, so the range is honoured. The last position in Content-Range is
  // inclusive: a package of 5000 bytes would answer "bytes 1000-4999/5000".
  auto rest = client->Get(url.c_str(), {{"Range", "bytes=1000-"}, {"If-Range", "\"sample-1001-1\""}});
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->status, 206);
  EXPECT_EQ(rest->get_header_value("Content-Range"),
            "bytes 1000-" + std::to_string(whole.size() - 1) + "/" + std::to_string(whole.size()));
  EXPECT_TRUE(rest->body == whole.substr(1000));

  // With a tag that no longer matches, the reply is the whole package with 200, so a client must
  // not append it to the part it already has.
  auto changed = client->Get(url.c_str(), {{"Range", "bytes=1000-"}, {"If-Range", "\"sample-1001-0\""}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_TRUE(changed->body == whole);

  // A start beyond the end of the package cannot be satisfied; this relies on the sample being
  // shorter than that offset.
  auto past = client->Get(url.c_str(), {{"Range", "bytes=99999999-"}});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 416);
}

TEST_F(DownloadRoutesTest, FaultsComeFromTheTestControls) {
  std::string url = target(Value(server->downloads().packageURL(1, "1001")));
  // The arguments come to 16384 and 1. The GET that follows has to end short, and the one after it
  // has to arrive whole.
  server->downloads().dropTransfers(64 * 1024 / 4, 1);
  auto dropped = client->Get(url.c_str());
  // Passes both when the client reports an error and when it returns a shorter body.
  EXPECT_FALSE(dropped && dropped->body.size() == sample("book/1001").size());
  auto whole = client->Get(url.c_str());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body.size(), sample("book/1001").size());

  PublisherServer::ScriptedReply failingHead;
  failingHead.method = "HEAD";
  // The path is given without a query, and still has to match requests that carry the signed one.
  failingHead.path = DownloadRoutes::packagePath(1, "1001");
  failingHead.status = 503;
  failingHead.count = 2;
  server->scriptReply(failingHead);
  // Uses up the count of 2, so the HEAD after the loop reaches the real route again.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(client->Head(url.c_str())->status, 503);
  EXPECT_EQ(client->Head(url.c_str())->status, 200);
  // The server's log keeps no signature.
  std::string signature = url.substr(url.find("signature=") + 10);
  for (const auto& request : server->requests()) EXPECT_EQ(request.target.find(signature), std::string::npos);
}

TEST_F(DownloadRoutesTest, EachPackageIsHeldOnceUntilItsClientLeavesOrTheServerStops) {
  // Guards both lines and stalled, which are filled from callbacks while the test thread is
  // running.
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<std::string> lines;
  server->downloads().holdEachPackageOnce(1000, [&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
    reported.notify_all();
  });
  const std::string book = sample("book/1001");
  std::string url = target(Value(server->downloads().packageURL(1, "1001")));
  // A 416 has nothing to hold: the package's one hold waits for a reply with bytes.
  EXPECT_EQ(client->Get(url.c_str(), {{"Range", "bytes=99999999-"}})->status, 416);
  std::string received;
  // Returning false from the receiver cancels the transfer, which the client reports as a failed
  // result even though 1000 bytes arrived.
  auto held = client->Get(url.c_str(), [&](const char* data, size_t length) {
    received.append(data, length);
    return received.size() < 1000;  // gone once it has what the hold lets through
  });
  EXPECT_FALSE(held);
  EXPECT_EQ(received, book.substr(0, 1000));
  // The one hold of package 1001 is spent, so this range and the full request after it run to
  // their end.
  auto rest = client->Get(url.c_str(), {{"Range", "bytes=1000-"}});
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->status, 206);
  EXPECT_EQ(rest->body, book.substr(1000));
  auto again = client->Get(url.c_str());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, book);

  // A client that stays does not keep a stopping server waiting.
  std::string other = target(Value(server->downloads().packageURL(1, "1002")));
  std::string stalled;
  // The port is captured by value because the server is destroyed while this thread is still
  // waiting, so the thread must not touch it.
  std::thread waiting([&, port = server->port()] {
    httplib::Client patient("127.0.0.1", port);
    // An hour's timeout makes sure that the server's stop, not the client's patience, is what ends
    // the request.
    patient.set_read_timeout(3600, 0);
    patient.Get(other.c_str(), [&](const char* data, size_t length) {
      std::lock_guard lock(mutex);
      stalled.append(data, length);
      reported.notify_all();
      return true;
    });
  });
  {
    std::unique_lock lock(mutex);
    // Waits until the held bytes have arrived, so the server is stopped in the middle of the hold
    // and not before the request reaches it. The condition is checked on each wake, since other
    // reports notify too.
    reported.wait(lock, [&] { return stalled.size() >= 1000; });
  }
  // The server has to go before the join: the thread waits on the held reply, so joining first
  // would block until the client's timeout. The lock is already released, because the callbacks
  // need the same mutex.
  server.reset();
  waiting.join();
  EXPECT_EQ(stalled, sample("book/1002").substr(0, 1000));
  // Read without the lock, as the server and the thread have both ended. The last entry shows that
  // the hold is counted per package: 1002 is held although 1001 has used up its own.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "GET /cdn/packages/1/1001 Range: bytes=99999999- -> 416",
                       "GET /cdn/packages/1/1001 -> 200, held after 1000 bytes",
                       "GET /cdn/packages/1/1001 Range: bytes=1000- -> 206",
                       "GET /cdn/packages/1/1001 -> 200",
                       "GET /cdn/packages/1/1002 -> 200, held after 1000 bytes",
                   }));
}

}  // namespace
