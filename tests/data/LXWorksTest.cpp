/*
 * Checks how a works object reads its state from the manifest files in its directory, and how it
 * is shared and refreshed. Tests write "manifest" or "manifest.new" through the fixture, fetch the
 * object by id and compare its answers. The fixture's file manager decides which user's directory
 * is written, so it has to be the app context's current one. Because a held object answers from
 * memory, files are written before the first question, or setNeedsBootstrap() is called after a
 * later write.
 */
#include "data/LXWorks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/LXAppContext.h"
#include "data/LXJSONWorks.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Works of user 42 in a fresh app home; the app context's file manager is theirs.
class LXWorksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cleared runtime's file manager is rooted in this case's app home.
    LXAppContext::sharedContext()->clearUserRuntime();
    // Must follow the clearing above; a manager fetched earlier would belong to the old runtime.
    fileManager = LXAppContext::sharedContext()->fileManager();
    fileManager->router()->setUserID(42);
  }
  void TearDown() override { LXAppContext::sharedContext()->clearUserRuntime(); }

  std::string worksDirectory(uint64_t id) { return *fileManager->router()->pathForWorksID(id); }
  // The file name is appended straight to the directory, so pathForWorksID has to end in a
  // separator. Writing the same name again replaces the text, which the reread test relies on.
  void write(uint64_t id, const std::string& name, const std::string& text) {
    fs::create_directories(worksDirectory(id));
    writeTextFile(worksDirectory(id) + name, text);
  }

  ScopedAppHome home;
  Ref<LXFileManager> fileManager;
};

// The status is a sum of flags: 4 with no directory, 2 with a directory but no manifest, 1 with a
// manifest, and 8 more when "manifest.new" is there. So an installed works with an update gives 1
// + 8 = 9, and an update alone 2 + 8 = 10. The installed title wins over the pending one, and a
// manifest that does not parse still counts as installed but gives no title.
TEST_F(LXWorksTest, StatusFollowsWhatIsOnDisk) {
  struct Case {
    const char* what;
    bool directory;
    const char* manifest;
    const char* pending;
    uint64_t status;
    const char* title;
  } cases[] = {
      {"never downloaded", false, nullptr, nullptr, 4, nullptr},
      {"a directory alone", true, nullptr, nullptr, 2, nullptr},
      {"installed", true, R"({"title": "Installed"})", nullptr, 1, "Installed"},
      {"an update waiting", true, R"({"title": "Installed"})", R"({"title": "Pending"})", 9, "Installed"},
      {"only the update", true, nullptr, R"({"title": "Pending"})", 10, "Pending"},
      {"a broken manifest", true, "{not json", nullptr, 1, nullptr},
  };
  uint64_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new id per case keeps files and shared objects of one case out of the next.
    ++id;
    if (c.directory) fs::create_directories(worksDirectory(id));
    if (c.manifest) write(id, "manifest", c.manifest);
    if (c.pending) write(id, "manifest.new", c.pending);
    Ref<LXWorks> works = LXWorks::worksWithID(id);
    EXPECT_EQ(works->status(), c.status);
    EXPECT_EQ(works->title(), c.title ? std::optional<std::string>(c.title) : std::nullopt);
    // None of these manifests lists packages, and an unknown package answers -1.
    EXPECT_EQ(works->indexWithPackageID(1), -1);
  }
}

// The lookup shares an object but does not keep it alive: once the last outside reference goes,
// the object is gone and the cached lookup answers null. Asking for id 8 that way does not create
// an object.
TEST_F(LXWorksTest, OneSharedObjectPerIDWhileHeld) {
  Ref<LXWorks> works = LXWorks::worksWithID(7);
  EXPECT_EQ(LXWorks::worksWithID(7), works);
  EXPECT_EQ(LXWorks::worksIfCachedWithID(7), works);
  EXPECT_EQ(LXWorks::worksIfCachedWithID(8), nullptr);
  Weak<LXWorks> gone = works;
  works.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(LXWorks::worksIfCachedWithID(7), nullptr);
}

TEST_F(LXWorksTest, AWorksHeldFromBeforeAChangeOfUserIsNotTheNewUsers) {
  write(7, "manifest", R"({"title": "Anonymous copy"})");
  // Held to the end on purpose, so the later lookups of id 7 must tell the two users' objects
  // apart while both are alive.
  Ref<LXWorks> before = LXWorks::worksWithID(7);
  ASSERT_EQ(before->title(), "Anonymous copy");
  // The runtime rebuilt for the account whose home has its own copy.
  LXAppContext::sharedContext()->clearUserRuntime();
  // The fixture's write() uses this member, so without the new manager the account's copy would go
  // to the old user's directory.
  fileManager = LXAppContext::sharedContext()->fileManager();
  fileManager->router()->setUserID(43);
  write(7, "manifest", R"({"title": "Account copy"})");
  Ref<LXWorks> after = LXWorks::worksWithID(7);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->fileManager(), fileManager);
  EXPECT_EQ(after->title(), "Account copy");
  // The old object is still alive here, yet both lookups must keep answering the new one.
  EXPECT_EQ(LXWorks::worksWithID(7), after);
  EXPECT_EQ(LXWorks::worksIfCachedWithID(7), after);
}

TEST_F(LXWorksTest, TheManifestKeepsTwoLevelsOfContentsAndAnswersItsFlags) {
  // 152 is 128 + 16 + 8, and 128 with 8 makes a serial. The contents mix levels 1, 2 and 3 with a
  // missing and a null level, and the packages include a repeated id and one without an id.
  write(3, "manifest", R"({"identities": 152, "has_owned": true, "last_purchase_time": "2020-01-02T03:04:05Z",
    "cover": "https://covers.example/3.jpg", "gift": {"from": "Ann"},
    "toc": [{"title": "a", "level": 1}, {"title": "b", "level": 3}, {"title": "c"}, {"title": "d", "level": 2},
            {"title": "e", "level": null}],
    "packages": [{"id": 11, "etag": "x"}, {"id": 12}, {"id": 11, "etag": "y"}, {"etag": "z"}]})");
  Ref<LXWorks> works = LXWorks::worksWithID(3);
  std::vector<std::string> titles;
  for (const Value& entry : (*works->manifest())["toc"].arrayItems()) titles.push_back(entry["title"].string());
  // Only "b" at level 3 is dropped; an entry with a missing or null level stays.
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "c", "d", "e"}));
  EXPECT_TRUE(works->isGallery());
  EXPECT_TRUE(works->isSerial());
  EXPECT_TRUE(works->isGift());
  EXPECT_TRUE(works->isOwned());
  EXPECT_TRUE(works->isFullVersion());
  EXPECT_EQ(works->coverURL(), "https://covers.example/3.jpg");
  EXPECT_EQ(works->lastPurchaseTime().has_value(), true);
  EXPECT_NE(works->url().find("/ebook/3/"), std::string::npos);
  // A gift shows two pages before its first package; a later package of the same id wins.
  EXPECT_EQ(works->indexWithPackageID(11), 4);
  EXPECT_EQ(works->etagWithPackageID(11), "y");
  // Position 1 plus the two leading pages gives 3.
  EXPECT_EQ(works->indexWithPackageID(12), 3);
  EXPECT_EQ(works->etagWithPackageID(12), std::nullopt);
  EXPECT_EQ(works->indexWithPackageID(99), -1);
  std::vector<Value> ids = works->arrayOfPackageIDs();
  // The list mirrors the manifest: the repeated id stays twice and the package without an id
  // leaves a null, so positions still match.
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], Value(int64_t{11}));
  EXPECT_TRUE(ids[3].isNull());
}

TEST_F(LXWorksTest, SearchTextOfTheManifestWithTransliterations) {
  // "中文" reads "zhong wen"; "café" loses its accent; a blank or missing text adds nothing.
  write(4, "manifest", R"({"title": "\u4e2d\u6587", "subtitle": "", "author": "caf\u00e9", "translator": 7})");
  // Parts are joined by a zero-width space (U+200B), each text followed by its transliteration.
  // The translator is a number, so it adds nothing.
  EXPECT_EQ(LXWorks::worksWithID(4)->descriptiveIndexingText(),
            "\xE4\xB8\xAD\xE6\x96\x87\u200Bzhong wen\u200Bcaf\xC3\xA9\u200Bcafe");
  write(5, "manifest", R"({"title": "Harbour", "author": "Writer"})");
  // Plain ASCII text reads the same when transliterated, so it is not repeated.
  EXPECT_EQ(LXWorks::worksWithID(5)->descriptiveIndexingText(), "Harbour\u200BWriter");
  // Works 6 has no manifest, which gives an empty text.
  EXPECT_EQ(LXWorks::worksWithID(6)->descriptiveIndexingText(), "");
}

TEST_F(LXWorksTest, AnsweredFromMemoryUntilToldToReadAgain) {
  write(5, "manifest", R"({"title": "First", "is_partial": true, "packages": [{"id": 1}]})");
  Ref<LXWorks> works = LXWorks::worksWithID(5);
  EXPECT_EQ(works->title(), "First");
  EXPECT_FALSE(works->isFullVersion());
  EXPECT_FALSE(works->isOwned());
  // Without a gift one page comes before the packages, so position 0 gives 1.
  EXPECT_EQ(works->indexWithPackageID(1), 1);

  write(5, "manifest", R"({"title": "Second", "packages": [{"id": 2}]})");
  // The file has changed, but the object still answers from what it read before.
  EXPECT_EQ(works->title(), "First");
  works->setNeedsBootstrap();
  EXPECT_EQ(works->title(), "Second");
  // The package index is rebuilt along with the manifest, so the old id no longer resolves.
  EXPECT_EQ(works->indexWithPackageID(1), -1);
  EXPECT_EQ(works->indexWithPackageID(2), 1);

  // A manifest set in memory replaces the one read, without writing it.
  works->setManifest(Value::dictionary({{"title", "In memory"}}));
  EXPECT_EQ(works->title(), "In memory");
  EXPECT_EQ(works->status(), 1u);
  EXPECT_NE(readTextFile(worksDirectory(5) + "manifest").find("Second"), std::string::npos);
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(LXWorksTest, IdentitiesChooseTheKindAndTheWebReader) {
  // Composite needs the 128 bit, and serial needs 8 on top of it: 136 is both, 8 alone is neither.
  // A composite works opens at its first package, so with no packages, or a first id that is text,
  // it falls back to the works page. Identities given as text count as none.
  struct Case {
    const char* what;
    const char* manifest;
    bool composite;
    bool serial;
    const char* readerPath;  // nullptr: the works page itself
  } cases[] = {
      {"an ebook", R"({"identities": 0, "packages": [{"id": 5}]})", false, false, "/reader/ebook/%/"},
      {"a column", R"({"identities": 128, "packages": [{"id": 5}, {"id": 6}]})", true, false, "/reader/column/%/chapter/5/"},
      {"a serial", R"({"identities": 136, "packages": [{"id": 9}]})", true, true, "/reader/column/%/chapter/9/"},
      {"serial bit alone", R"({"identities": 8})", false, false, "/reader/ebook/%/"},
      {"a column without packages", R"({"identities": 128, "packages": []})", true, false, nullptr},
      {"a column whose first id is text", R"({"identities": 128, "packages": [{"id": "5"}]})", true, false, nullptr},
      {"identities as text", R"({"identities": "128"})", false, false, "/reader/ebook/%/"},
  };
  uint64_t id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    write(id, "manifest", c.manifest);
    Ref<LXWorks> works = LXWorks::worksWithID(id);
    EXPECT_EQ(works->isComposite(), c.composite);
    EXPECT_EQ(works->isSerial(), c.serial);
    // The % stands for the works id: the second case has id 22, so its address must end in
    // "/reader/column/22/chapter/5/". Every pattern needs a %, since replace() throws when find()
    // gives npos.
    std::string expected = c.readerPath ? c.readerPath : "/ebook/%/";
    expected.replace(expected.find('%'), 1, std::to_string(id));
    EXPECT_TRUE(works->webReaderURL().ends_with(expected)) << works->webReaderURL();
    if (!c.readerPath) {
      EXPECT_EQ(works->webReaderURL(), works->url());
    }
  }
}
QOR_END_IGNORING_GCC_BUG_105651

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(LXWorksTest, AHundredThousandPackagesIndexInLinearTime) {
  std::string manifest = R"({"packages": [)";
  // Each id equals its position, so the expected index below is simply i + 1.
  for (int i = 0; i < 100000; ++i) manifest += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + "}";
  manifest += "]}";
  write(6, "manifest", manifest);
  Ref<LXWorks> works = LXWorks::worksWithID(6);
  // Stepping by 997 samples 101 ids across the whole list, the first being 0 and the last 99700.
  for (int i = 0; i < 100000; i += 997) EXPECT_EQ(works->indexWithPackageID(i), i + 1);
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXWorksTest, ServerModelFromTheInstalledManifest) {
  write(8, "manifest", R"({"id": 8, "title": "Installed", "identities": 0, "agent_id": 1, "kind": 1, "root_kind": 1,
    "is_salable": true, "is_on_pre": false, "has_subscribed": false, "price": 1250, "packages": [{"id": 1}]})");
  Ref<NSError> error;
  auto model = LXJSONWorks::instanceFromLXWorks(LXWorks::worksWithID(8), &error);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->ID, 8u);
  EXPECT_EQ(model->title, "Installed");
  EXPECT_EQ(model->currentPriceInCents(), 1250u);

  write(9, "manifest", R"({"id": 9, "title": "No agent"})");
  EXPECT_FALSE(LXJSONWorks::instanceFromLXWorks(LXWorks::worksWithID(9), &error));
  EXPECT_TRUE(error);
  // Reset so that the next check proves the second failing call set the error itself.
  error = nullptr;
  // Works 10 has nothing on disk, so there is no manifest to build a model from.
  EXPECT_FALSE(LXJSONWorks::instanceFromLXWorks(LXWorks::worksWithID(10), &error));
  EXPECT_TRUE(error);
  // A null works also answers nothing, and the error argument may be left out.
  EXPECT_FALSE(LXJSONWorks::instanceFromLXWorks(nullptr));
}

}  // namespace
