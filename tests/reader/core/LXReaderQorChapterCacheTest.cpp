/*
 * Exercises the chapter cache from build to eviction, using a small package and a cache directory
 * inside a temporary directory. A typical test gets the cache with LXReaderQorChapterGetCache,
 * runs buildEntity or the full build, then reads back files, stamps, entities, layouts and images,
 * often after damaging something. Layout calls need a current style manager, so those tests keep a
 * CurrentStyle in scope. A memory warning posted to the shared notification center makes the cache
 * drop what it has loaded and read its files again. The ChapterCacheTest cases run twice, once
 * with extended attributes refused, and a few plain tests cover the layout engine, the host stamp
 * and the placeholder chapters.
 */
#include "reader/core/chapter/LXReaderQorChapterCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProgress.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "vxkit/VXPage.h"
#include "reader/core/chapter/LXReaderQorChapterFormat.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/styles/LXReaderStyleManager.h"
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "tests/reader/core/ChapterFixtures.h"
#include "tests/support/SmallFileSystem.h"

namespace {

using Names = std::vector<std::string>;

// This is 2^64 - 2. The value one above it, with all bits set, is the id that the damage test
// expects to be refused. The fixture's footnote carries no id in the document, so this one is made
// up for it.
constexpr uint64_t kFirstFootnoteID = 18446744073709551614u;

// Pixels are written as alpha, red, green, blue from the top byte down. One colour fills the whole
// image, so sampling a single pixel later tells which entry of the package was decoded.
std::string png(size_t width, size_t height, uint32_t pixel) {
  return CGImage::create(width, height, std::vector<uint32_t>(width * height, pixel))->pngData().toString();
}

// A paragraph with a footnote, image blocks 12 (expandable, with a large
// variant) and 40, each with a full image text, and container 7 whose
// paragraphs 21 and 20 stand in that order. Block 12's caption is copied as
// its full legend; block 40 has one of its own.
const char* kFixtureDocument = R"([
  {"type": "paragraph", "id": 1, "data": {"text": [{"content": "Text"}, {"kind": "footnote", "content": "note"}]}},
  {"type": "illus", "id": 12, "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 60, "height": 40,
      "expandable": true, "legend": {"type": "paragraph", "id": 13, "data": {"text": "first caption"}}}},
  {"type": "container", "id": 7, "data": {"paragraphs": [
      {"type": "paragraph", "id": 21, "data": {"text": "a"}},
      {"type": "paragraph", "id": 20, "data": {"text": "b"}}]}},
  {"type": "illus", "id": 40, "data": {"seq": 2, "dimension": "S", "layout": "L", "width": 20, "height": 10,
      "legend": {"type": "paragraph", "id": 42, "data": {"text": "short"}},
      "full_legend": {"type": "paragraph", "id": 41, "data": {"text": "second caption"}}}}])";

// Opens its package's archive afresh on every call: nothing but a reader's
// stream keeps the mapping alive.
class UnkeptPackageChapter : public LXChapter {
 public:
  using LXChapter::LXChapter;
  std::optional<bool> allowsPackageCache() const override { return false; }
};

// Answers no outright, so the cache object is not remembered for the chapter and two requests give
// two objects. A cache is still handed out as long as the directory exists.
class UncachedChapter : public LXChapter {
 public:
  using LXChapter::LXChapter;
  std::optional<bool> allowsChapterCache() const override { return false; }
};

// The expectations compare this list in order, with names sorted by byte value. Capitals come
// first, so "Large-..." stands before "block-infos.plist" and "string.veltrix-entity" comes last.
Names listing(const std::string& directory) { return NSFileManager::defaultManager()->contentsOfDirectoryAtPath(directory); }

// Reads through VXEntity rather than the system call, so the same check holds whether stamps sit
// in extended attributes or in a sidecar file. An absent stamp gives no value.
std::optional<std::string> stamp(const std::string& name, const std::string& directory) {
  return VXEntity::extendedAttributeStringForKey(name, directory);
}

// Each named by its content style and the text block (points) and scale of the
// phone's screen it was made for.
const Names kLayoutFiles = {"ExtraLarge-327x587-2x.veltrix-layout", "Large-331x589-2x.veltrix-layout",
                             "Medium-335x589-2x.veltrix-layout", "Small-339x591-2x.veltrix-layout"};

// Keeps the order of the listing, so a full set compares equal to kLayoutFiles, where ExtraLarge
// sorts before Large, Medium and Small.
Names layoutFilesIn(const std::string& directory) {
  Names layouts;
  for (const std::string& name : listing(directory)) {
    if (name.ends_with(".veltrix-layout")) layouts.push_back(name);
  }
  return layouts;
}

// Calls `changed` with the progress's fraction at every change of it.
class FractionObserver : public NSObject {
 public:
  std::function<void(double fraction)> changed;
  void observeValueForKeyPath(const std::string&, NSObject* object, const NSKeyValueChangeRecord&, void*) override {
    // The cast is unchecked: this observer may be added to an NSProgress and to nothing else.
    changed(static_cast<NSProgress*>(object)->fractionCompleted());
  }
};

// Runs the build with a current parent progress observed by `changed`.
bool buildUnder(LXReaderQorChapterCache& cache, const Ref<NSProgress>& parent,
                std::function<void(double fraction)> changed) {
  // The progress is handed a raw pointer, so this function must own the observer until it has been
  // removed again below.
  auto observer = std::make_shared<FractionObserver>();
  observer->changed = std::move(changed);
  parent->addObserver(observer.get(), "fractionCompleted", NSKeyValueObservingOptionNew, nullptr);
  // A progress that the build creates on this thread becomes a child worth one unit of the parent.
  // With a parent total of 1, the parent's fraction is therefore the build's own fraction. The
  // call must be paired with resignCurrent on the same thread.
  parent->becomeCurrentWithPendingUnitCount(1);
  bool built = cache.build();
  parent->resignCurrent();
  parent->removeObserver(observer.get(), "fractionCompleted");
  return built;
}

// Makes a style manager of the type current for the life of the object.
class CurrentStyle {
 public:
  // The content style is set before the manager becomes current, so no lookup of the current style
  // sees the manager with another type.
  explicit CurrentStyle(LXReaderStyleContentStyleType type) : manager_(LXReaderStyleManager::styleManager()) {
    manager_->setContentStyleType(type);
    manager_->becomeCurrent();
  }
  // Resigning brings back the manager that was current before. Nested objects must therefore end
  // in reverse order of creation, which block scopes give for free.
  ~CurrentStyle() { manager_->resignCurrent(); }
  LXReaderStyleManager& manager() { return *manager_; }

 private:
  std::shared_ptr<LXReaderStyleManager> manager_;
};

// The parameter says whether extended attributes are refused. When it is true, stamps have to go
// to a sidecar file, and every expectation must hold in both modes.
class ChapterCacheTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The switch is static and outlives the fixture, so it is set before anything touches the
    // directory and TearDown puts it back for the tests that follow in the same process.
    NSFileManager::setRefusesExtendedAttributes(GetParam());
    cacheDirectory = dir.file(".2.cache");
    // The directory has to exist beforehand: a chapter whose cache directory is missing gets no
    // cache at all, as the first test shows.
    ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(cacheDirectory, false));
  }
  void TearDown() override { NSFileManager::setRefusesExtendedAttributes(false); }

  // Every chapter made here points at the same cache directory, so a second call within a test can
  // stand for a later opening of the same chapter. Three colours tell the images apart. The entry
  // "image/1l" is the large variant of "image/1", while "image/2" has none.
  Ref<LXChapter> fixtureChapter(const std::string& document = kFixtureDocument) {
    Ref<LXChapter> chapter =
        chapterWithContent(dir, document,
                           {{"image/1", png(60, 40, 0xff336699)}, {"image/1l", png(120, 80, 0xff996633)},
                            {"image/2", png(20, 10, 0xff000000)}});
    chapter->setChapterCacheDirectory(cacheDirectory);
    return chapter;
  }

  // The fixture's caption and footnote, each read as an entity of its own.
  static void expectFixtureSideTexts(LXReaderQorChapterCache& cache) {
    // A failing ASSERT returns from this helper alone. The calling test carries on and is still
    // marked as failed.
    Ref<VXEntity> imageText = cache.imageTextEntityWithID(12);
    ASSERT_TRUE(imageText);
    EXPECT_EQ(imageText->charactersWithRange(imageText->rangeOfCharactersForParagraphAtIndex(0)), u"first caption");
    Ref<VXEntity> note = cache.footnoteEntityWithID(kFirstFootnoteID);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->charactersWithRange(note->rangeOfCharactersForParagraphAtIndex(0)), u"note");
  }

  TempDir dir;
  // GoogleTest constructs a new fixture for each test, so a test starts with an empty directory.
  // Inside one test the contents stay until evict is called, which is why tests that build
  // repeatedly evict in between.
  std::string cacheDirectory;
};

// Asking twice for one chapter object gives the same cache object, while a chapter that declines
// caching gets a new one each time. A placeholder and a missing directory both give null and a
// logged reason.
TEST_P(ChapterCacheTest, GettingTheCacheOfAChapter) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache);
  EXPECT_EQ(LXReaderQorChapterGetCache(chapter), cache);
  EXPECT_EQ(cache->chapter(), chapter);

  auto uncached = std::make_shared<UncachedChapter>(1, 3);
  uncached->setPackagePath(chapter->packagePath());
  uncached->setChapterCacheDirectory(cacheDirectory);
  Ref<LXReaderQorChapterCache> first = LXReaderQorChapterGetCache(uncached);
  ASSERT_TRUE(first);
  // The first object is still owned here, so the second cannot happen to be allocated at the same
  // address and pass for it.
  EXPECT_NE(LXReaderQorChapterGetCache(uncached), first);

  EXPECT_FALSE(LXReaderQorChapterGetCache(LXReaderQorChapter::corruptionPlaceholderChapter()));
  EXPECT_TRUE(log.contains("Attempted to retrieve cache for a placeholder chapter."));

  Ref<LXChapter> homeless = fixtureChapter();
  // Nothing creates this directory on demand. The request fails and logs two messages, one for the
  // directory and one for the cache object that could not be made.
  homeless->setChapterCacheDirectory(dir.file("missing"));
  EXPECT_FALSE(LXReaderQorChapterGetCache(homeless));
  EXPECT_TRUE(log.contains("Chapter \"LXChapter<worksID=1, chapterID=2>\" may have cache mechanism disabled or the "
                           "returned cache directory is not valid."));
  EXPECT_TRUE(log.contains("Failed to create LXReaderQorChapterCache instance for chapter \"LXChapter<worksID=1, "
                           "chapterID=2>\"."));

  // The cache does not keep its chapter.
  Weak<LXReaderQorChapterCache> weakCache = cache;
  // If cache and chapter owned each other, giving up both handles would leave the pair alive and
  // the weak pointer would not expire.
  chapter.reset();
  cache.reset();
  EXPECT_TRUE(weakCache.expired());
}

// Queries on a directory without any build answer with null or no value and log why. None of them
// stops the program or starts a build by itself.
TEST_P(ChapterCacheTest, AnEmptyDirectoryIsNotValid) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  EXPECT_FALSE(cache->isValid());
  EXPECT_FALSE(cache->entity());
  EXPECT_TRUE(log.contains("Failed to load entity from directory at \"" + cacheDirectory + "\"."));
  EXPECT_TRUE(cache->blockInfoWithID(1).isNull());
  EXPECT_TRUE(log.contains("Failed to load block infos at \"" + cacheDirectory + "/block-infos.plist\"."));
  // This is no value rather than an empty list, so a caller can tell infos that did not load from
  // a chapter without expandable images.
  EXPECT_FALSE(cache->blockIDsForExpandableImages());
  EXPECT_TRUE(cache->evict()) << "evicting an unstamped directory is no error";
  // Eviction empties the directory but leaves it standing. Removing it would make the next request
  // for a cache fail.
  EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(cacheDirectory));
}

TEST_P(ChapterCacheTest, TheEntityBuildWritesItsFilesAndThreeStamps) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());
  std::string footnote = "footnote-" + std::to_string(kFirstFootnoteID);
  // There are no layout files in this list: buildEntity ends before typesetting, and layouts come
  // from build or buildLayoutForCurrentContentStyle.
  EXPECT_EQ(listing(cacheDirectory), (Names{"block-infos.plist", footnote, "image-text-12", "image-text-40",
                                            "paragraph.veltrix-entity", "string.veltrix-entity"}));
  // A footnote or image text is stored as an entity of its own, in a subdirectory with the same
  // pair of files as the main entity.
  for (const std::string& sub : {footnote, std::string("image-text-12"), std::string("image-text-40")}) {
    EXPECT_EQ(listing(cacheDirectory + "/" + sub), (Names{"paragraph.veltrix-entity", "string.veltrix-entity"}))
        << sub;
  }
  EXPECT_EQ(stamp(LXReaderQorChapterCacheHostArchInfoAttributeName, cacheDirectory),
            LXReaderQorChapterCache::hostArchInfo());
  EXPECT_EQ(stamp(LXReaderQorChapterCacheStyleVersionAttributeName, cacheDirectory),
            LXReaderStylePresets::sharedPresets().version());
  EXPECT_EQ(stamp(VXEntityVersionAttributeName, cacheDirectory), VXEntity::currentEntityVersion());
  EXPECT_TRUE(cache->isValid());

  // Block infos under decimal keys, made-up ids included.
  Value infos = NSPropertyListSerialization::propertyListWithContentsOfFile(cacheDirectory + "/block-infos.plist");
  ASSERT_TRUE(infos.isDictionary());
  EXPECT_TRUE(infos.find("12"));
  EXPECT_TRUE(infos.find("21"));
  EXPECT_TRUE(infos.find("20"));
  // The value 1 is the "seq" of block 12 in the document, carried through the property list
  // unchanged.
  EXPECT_EQ(cache->blockInfoWithID(12)[LXReaderQorChapterParserImageBlockSequenceIDInfoKey].asUInt64(), 1u);

  ASSERT_TRUE(cache->entity());
  EXPECT_EQ(cache->entity(), cache->entity()) << "the main entity is held";
  expectFixtureSideTexts(*cache);
  // Block 13 is the caption paragraph inside image block 12. Image texts are filed under the id of
  // the image, so asking with the caption's id finds no directory.
  EXPECT_FALSE(cache->imageTextEntityWithID(13));
  EXPECT_TRUE(log.contains("Image text entity directory \"" + cacheDirectory +
                           "/image-text-13\" does not exist or is not a directory."));
  EXPECT_FALSE(cache->footnoteEntityWithID(5));
  EXPECT_TRUE(log.contains("Footnote entity directory \"" + cacheDirectory +
                           "/footnote-5\" does not exist or is not a directory."));

  // Containers in paragraph order, whatever the order of the keys on disk.
  EXPECT_EQ(cache->blockIDsForContainerWithID(7), (std::vector<uint64_t>{21, 20}));
  // The count is taken just before the query because earlier lookups have already logged warnings.
  // Asking an image block for container members is an ordinary question without an answer, unlike
  // the damage that is logged elsewhere.
  size_t warnings = log.warnings().size();
  EXPECT_FALSE(cache->blockIDsForContainerWithID(12));
  EXPECT_EQ(log.warnings().size(), warnings) << "no container is no warning";
  EXPECT_EQ(cache->blockIDsForExpandableImages(), (std::vector<uint64_t>{12}));

  // A memory warning drops what is loaded; it comes back the same.
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
  EXPECT_EQ(cache->blockIDsForContainerWithID(7), (std::vector<uint64_t>{21, 20}));
  // The five paragraphs belong to blocks 1, 12, 21, 20 and 40. The container and the captions add
  // none to the count.
  EXPECT_EQ(cache->entity()->numberOfParagraphs(), 5u);
}

TEST_P(ChapterCacheTest, StampsOfAnotherProgramInvalidateAndEvictionEmpties) {
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());
  ASSERT_TRUE(cache->isValid());
  struct Case {
    const char* name;
    // No value means that the attribute is removed, so a missing stamp is tried as well as a
    // differing one.
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {LXReaderQorChapterCacheHostArchInfoAttributeName, "16777228-0-1"},
      {LXReaderQorChapterCacheHostArchInfoAttributeName, std::nullopt},
      {LXReaderQorChapterCacheStyleVersionAttributeName, std::string(40, '0')},
      {LXReaderQorChapterCacheStyleVersionAttributeName, std::nullopt},
      {LXReaderQorChapterCacheScreenScaleAttributeName, "1"},
      {LXReaderQorChapterCacheScreenScaleAttributeName, std::nullopt},
      {VXEntityVersionAttributeName, "0"},
      {VXEntityVersionAttributeName, ""},
      {LXReaderQorChapterCachePackageAttributeName, "0-0.000000000"},
      {LXReaderQorChapterCachePackageAttributeName, std::nullopt},
  };
  for (const Case& c : cases) {
    // The real stamp is kept and put back after the check, so a case starts from a valid cache and
    // shows that this one stamp is enough to make it invalid.
    std::optional<std::string> kept = stamp(c.name, cacheDirectory);
    VXEntity::setExtendedAttributeString(c.value, c.name, cacheDirectory);
    EXPECT_FALSE(cache->isValid()) << c.name << " " << c.value.value_or("(none)");
    VXEntity::setExtendedAttributeString(kept, c.name, cacheDirectory);
    EXPECT_TRUE(cache->isValid());
  }

  ASSERT_TRUE(cache->evict());
  EXPECT_EQ(listing(cacheDirectory), Names{});
  EXPECT_FALSE(cache->isValid());
  // The stamps must go together with the files. A stamp that survived would vouch for an empty
  // directory.
  EXPECT_EQ(NSFileManager::defaultManager()->extendedAttributeNames(cacheDirectory), Names{});
  EXPECT_FALSE(cache->entity()) << "eviction drops the held entity";
  ASSERT_TRUE(cache->buildEntity()) << "an evicted directory builds again";
  EXPECT_TRUE(cache->isValid());
}

// A package replaced in place keeps its path and ids: only the file tells.
TEST_P(ChapterCacheTest, APackageReplacedInPlaceInvalidatesItsCache) {
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());
  ASSERT_TRUE(cache->isValid());
  // The stamp tied to the package file is the one this test depends on. The ids, the path, the
  // host and the styles stay the same throughout.
  EXPECT_TRUE(stamp(LXReaderQorChapterCachePackageAttributeName, cacheDirectory));

  // The same bytes written again (a new modification time).
  const std::string path = chapter->packagePath();
  // The first entry is the access time, left alone, and the second the modification time, set to
  // 1000000000 seconds and 5 nanoseconds. The bytes of the package do not change, so the time
  // alone has to invalidate the cache.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_FALSE(cache->isValid());
  ASSERT_TRUE(cache->evict());
  ASSERT_TRUE(cache->buildEntity());
  EXPECT_TRUE(cache->isValid());

  // Another edition installed under the same ids, read by the next run: the
  // rebuilt cache reads the new text.
  std::string edition = kFixtureDocument;
  // The search includes the quotes and the capital letter, six characters in all, so it passes
  // over the lower-case "text" keys and hits the content of paragraph 1.
  edition.replace(edition.find("\"Text\""), 6, "\"Fresh text\"");
  Ref<LXChapter> replacement = fixtureChapter(edition);
  // The rename puts a different file at the old path in one step, so the path holds a package
  // throughout.
  ASSERT_EQ(::rename(replacement->packagePath().c_str(), path.c_str()), 0);
  Ref<LXChapter> reopened = LXChapter::initWithWorksID(1, 2);
  // A new chapter object with the same ids, path and directory plays the next run. It finds the
  // stamps of the earlier edition, which no longer match the file.
  reopened->setPackagePath(path);
  reopened->setChapterCacheDirectory(cacheDirectory);
  cache = LXReaderQorChapterGetCache(reopened);
  EXPECT_FALSE(cache->isValid());
  ASSERT_TRUE(cache->evict());
  ASSERT_TRUE(cache->buildEntity());
  EXPECT_TRUE(cache->isValid());
  Ref<VXEntity> entity = cache->entity();
  ASSERT_TRUE(entity);
  // Ten characters is the length of "Fresh text". The footnote that follows it in the same
  // paragraph is left out of the comparison.
  EXPECT_EQ(entity->charactersWithRange(entity->rangeOfCharactersForParagraphAtIndex(0)).value_or(u"").substr(0, 10),
            u"Fresh text");

  // A package that cannot be read leaves the cache usable: nothing else could show the chapter.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_TRUE(cache->isValid());
}

TEST_P(ChapterCacheTest, ADamagedCacheIsLoggedUnstampedAndRebuilt) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  std::string infosPath = cacheDirectory + "/block-infos.plist";
  // The lambda returns nothing because a fatal GoogleTest assertion may only be used in a function
  // returning void.
  auto writeInfos = [&](const Value& infos) {
    ASSERT_TRUE(NSPropertyListSerialization::writePropertyListToFile(infos, infosPath, NSPropertyListBinaryFormat_v1_0));
  };
  // Keeps the first size/divisor bytes of the file (4 bytes when divisor is 4 and more).
  auto cutFile = [](const std::string& path, size_t divisor) {
    std::string bytes = readTextFile(path);
    writeTextFile(path, bytes.substr(0, divisor >= 4 ? 4 : bytes.size() / divisor));
  };
  // A block info here holds just the one key its query looks for: 7 is the container that the
  // queries ask about, and the expandable flag is what the image query filters by.
  Value containerInfo = Value::dictionary({{LXReaderQorChapterParserContainerBlockIDInfoKey, 7}});
  Value expandableInfo = Value::dictionary({{LXReaderQorChapterParserImageBlockExpandableInfoKey, true}});
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::function<bool()> query;
    const char* warning;
    // Two degrees of damage are told apart. Bad block ids and cut entity files cost the cache its
    // validity, whereas infos that cannot be read or have the wrong shape fail the query and leave
    // the cache valid.
    bool unstamps;
  };
  // The first keys probe how an id is read. "abc" has no digits, "12x" starts as 12 but does not
  // end there, and 2^64 - 1 fits the type yet is refused. "99" is a well-formed number, but no
  // paragraph of the entity belongs to it.
  const Case cases[] = {
      {"a container key that is no number",
       [&] { writeInfos(Value::dictionary({{"abc", containerInfo}})); },
       [&] { return cache->blockIDsForContainerWithID(7).has_value(); }, "Invalid block id \"abc\".", true},
      {"an expandable key past the number's end",
       [&] { writeInfos(Value::dictionary({{"12x", expandableInfo}})); },
       [&] { return cache->blockIDsForExpandableImages().has_value(); }, "Invalid block id \"12x\".", true},
      {"the all-ones id", [&] { writeInfos(Value::dictionary({{"18446744073709551615", containerInfo}})); },
       [&] { return cache->blockIDsForContainerWithID(7).has_value(); },
       "Invalid block id \"18446744073709551615\".", true},
      {"a block without a paragraph", [&] { writeInfos(Value::dictionary({{"99", containerInfo}})); },
       [&] { return cache->blockIDsForContainerWithID(7).has_value(); }, "Malformed chapter cache.", true},
      {"garbage block infos", [&] { writeTextFile(infosPath, "garbage"); },
       [&] { return !cache->blockInfoWithID(12).isNull(); }, "Failed to load block infos at", false},
      {"block infos that are no dictionary", [&] { writeInfos(Value::array({1, 2})); },
       [&] { return !cache->blockInfoWithID(12).isNull(); }, "Malformed block infos at", false},
      {"a block info that is no dictionary", [&] { writeInfos(Value::dictionary({{"12", 5}})); },
       [&] { return !cache->blockInfoWithID(12).isNull(); }, "Malformed block info for block #12.", false},
      {"an entity file cut before its table",
       [&] { cutFile(cacheDirectory + "/paragraph.veltrix-entity", 4); },
       // An entity that does not open makes the cache invalid, so that it is built again.
       [&] { return cache->entity() != nullptr; }, "Failed to load entity from directory at", true},
      {"an entity file cut in half",
       [&] { cutFile(cacheDirectory + "/paragraph.veltrix-entity", 2); },
       [&] { return cache->blockIDsForContainerWithID(7).has_value(); }, "Malformed chapter cache.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Evicting first is required: a build creates the directories for footnotes and image texts
    // itself and fails when one is already there.
    ASSERT_TRUE(cache->evict());
    ASSERT_TRUE(cache->buildEntity());
    c.damage();
    // Without this the query could be answered from infos or an entity loaded earlier, and the
    // damaged file would not be read.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
    EXPECT_FALSE(c.query());
    EXPECT_TRUE(log.contains(c.warning));
    // Validity is checked after the query because reading the damaged data is what reveals it. The
    // stamps were written by a good build and looked right until then.
    EXPECT_EQ(cache->isValid(), !c.unstamps);
    ASSERT_TRUE(cache->evict());
    ASSERT_TRUE(cache->buildEntity());
    EXPECT_TRUE(cache->isValid());
    // The same query succeeds on the rebuilt files, so its earlier failure came from the damage
    // and not from the question.
    EXPECT_TRUE(c.query()) << "rebuilt";
  }
}

TEST_P(ChapterCacheTest, AFailedEntityStepWritesNoMainEntityAndNoStamp) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  // A directory standing where the build wants to create one makes exactly that step fail.
  ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(cacheDirectory + "/image-text-12", false));
  EXPECT_FALSE(cache->buildEntity());
  EXPECT_TRUE(log.contains("Failed to create image text entity directory at \"" + cacheDirectory +
                           "/image-text-12\"."));
  EXPECT_TRUE(log.contains("Failed to build entity for chapter \"LXChapter<worksID=1, chapterID=2>\"."));
  // The footnote is present because footnotes are written before image texts. Block 40 has no
  // directory since the failure at block 12 ended the run, and the main entity would have come
  // after it.
  EXPECT_EQ(listing(cacheDirectory), (Names{"footnote-" + std::to_string(kFirstFootnoteID), "image-text-12"}))
      << "the first failure stops the sub-entity writes; no main entity, no block infos";
  EXPECT_FALSE(cache->isValid());
  ASSERT_TRUE(cache->evict());
  EXPECT_TRUE(cache->buildEntity()) << "a second run starts clean";

  // A chapter that does not parse.
  Ref<LXChapter> broken = fixtureChapter(R"([{"type": "paragraph", "data": {"text": "x"}}, {"data": {}}])");
  // The directory still holds the good build from above. Without the eviction its files and stamps
  // would remain, and the final check would say nothing about the broken chapter. Repeated
  // requests return the same cache object for this chapter.
  ASSERT_TRUE(LXReaderQorChapterGetCache(broken)->evict());
  EXPECT_FALSE(LXReaderQorChapterGetCache(broken)->buildEntity());
  EXPECT_FALSE(LXReaderQorChapterGetCache(broken)->isValid());
}

// A full or read-only disk is no damage: the chapter reads from what was
// parsed, nothing vouches for the half-written directory, and once the disk
// takes writes again the next opening builds the cache on disk.
TEST_P(ChapterCacheTest, ACacheTheDiskWillNotTakeIsReadFromMemoryAndBuiltLater) {
  SmallFileSystem disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  struct Fault {
    const char* what;
    std::function<void()> make;
    // The second function undoes the first, so that a later build in the same directory can write
    // to disk.
    std::function<void()> mend;
  } faults[] = {
      {"the disk is full", [&] { disk.fill(); }, [&] { disk.drain(); }},
      {"the disk is read-only", [&] { ASSERT_TRUE(disk.setReadOnly(true)); },
       [&] { ASSERT_TRUE(disk.setReadOnly(false)); }},
  };
  int n = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    // Each fault gets a directory of its own, so neither the files nor the held build of the
    // previous round can answer for it.
    const std::string directory = disk.path() + "/cache-" + std::to_string(++n);
    ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(directory, false));
    ReaderLogCapture log;
    Ref<LXChapter> chapter = fixtureChapter();
    chapter->setChapterCacheDirectory(directory);
    Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
    ASSERT_TRUE(cache);
    // The fault comes after the directory exists and the cache object has been obtained, so it
    // strikes the writes of the build.
    fault.make();
    ASSERT_TRUE(cache->buildEntity());
    EXPECT_TRUE(cache->isHeldInMemory());
    EXPECT_TRUE(cache->isValid());
    EXPECT_TRUE(log.contains("cannot be written; the chapter is read from memory"));
    // The cache counts as valid while its directory carries no version stamp. Validity rests on
    // the held build here, and a new process would find nothing to rely on.
    EXPECT_FALSE(stamp(VXEntityVersionAttributeName, directory));
    {
      // Typesetting needs a current style, and it works from the entity in memory although no
      // layout file can be stored.
      CurrentStyle style(LXReaderStyleContentStyleTypeMedium);
      EXPECT_TRUE(cache->buildLayoutForCurrentContentStyle());
      EXPECT_TRUE(cache->layoutEngine());
    }
    // A memory warning keeps what only memory holds.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
    ASSERT_TRUE(cache->entity());
    EXPECT_EQ(cache->entity()->numberOfParagraphs(), 5u);
    EXPECT_EQ(cache->blockIDsForContainerWithID(7), (std::vector<uint64_t>{21, 20}));
    expectFixtureSideTexts(*cache);

    fault.mend();
    // Another chapter object of the same package reads the build held in memory.
    auto reopened = std::make_shared<LXChapter>(1, 2);
    // The package path and the directory match those of the first chapter, so this second object
    // finds the held build without parsing the package again.
    reopened->setPackagePath(chapter->packagePath());
    reopened->setChapterCacheDirectory(directory);
    Ref<LXReaderQorChapterCache> later = LXReaderQorChapterGetCache(reopened);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->isHeldInMemory());
    EXPECT_TRUE(later->isValid());
    EXPECT_EQ(later->entity()->numberOfParagraphs(), 5u);
    // The next run finds the directory unstamped, empties it and builds on disk.
    ASSERT_TRUE(later->evict());
    EXPECT_FALSE(later->isValid());
    ASSERT_TRUE(later->buildEntity());
    EXPECT_FALSE(later->isHeldInMemory());
    EXPECT_TRUE(later->isValid());
    EXPECT_EQ(stamp(VXEntityVersionAttributeName, directory), VXEntity::currentEntityVersion());
    EXPECT_EQ(later->entity()->numberOfParagraphs(), 5u);
  }
}

TEST_P(ChapterCacheTest, DeepAndDoublingDocumentsAreRefused) {
  ReaderLogCapture log;
  // Each bracket is one level of nesting. A parser that recursed through 100000 of them without a
  // limit could exhaust the stack, so the build has to give up with an ordinary failure.
  std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
  std::string doubling = R"({"type": "paragraph", "data": {"text": "leaf"}})";
  // An expandable image without a full legend gets a copy of its caption as one, so each wrapping
  // doubles what lies inside. Forty levels would turn one leaf into 2^40 copies, more than a
  // million million, from a document of a few kilobytes.
  for (int i = 0; i < 40; ++i) doubling = R"({"type": "illus", "data": {"expandable": true, "legend": )" + doubling + "}}";
  for (const std::string& document : {deep, "[" + doubling + "]"}) {
    Ref<LXChapter> chapter = fixtureChapter(document);
    Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
    ASSERT_TRUE(cache->evict());
    EXPECT_FALSE(cache->buildEntity());
    EXPECT_FALSE(cache->isValid());
  }
  EXPECT_TRUE(log.contains("Failed to build entity for chapter"));
}

TEST_P(ChapterCacheTest, ImagesComeFromThePackage) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());

  Ref<UIImage> image = cache->UIImageForKey("image/1", CGSize{20, 20});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (CGSize{60, 40})) << "the proposed size has no effect";
  EXPECT_EQ(image->CGImage()->pixelAt(3, 3), 0xff336699u);

  // Block 12 has a large variant and gets it, 120 by 80 instead of 60 by 40. Block 40 has none and
  // falls back to its normal image.
  Ref<UIImage> large = cache->expandedImageWithBlockID(12);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->size(), (CGSize{120, 80}));
  Ref<UIImage> normal = cache->expandedImageWithBlockID(40);
  ASSERT_TRUE(normal) << "no large variant: the normal image";
  EXPECT_EQ(normal->size(), (CGSize{20, 10}));

  EXPECT_FALSE(cache->expandedImageWithBlockID(21)) << "a paragraph is no image: answered, not a stop";
  // The image is looked up by the sequence id in the block info, and a text paragraph has none, so
  // the lookup ends there with a warning.
  EXPECT_TRUE(log.contains("Invalid block info value for key \"LXReaderQorChapterParserImageBlockSequenceIDInfoKey\"."));

  // For an image the answer comes from the block, so the same key gives yes with block 12 and no
  // without a block id. A footnote key is answered yes even without one.
  EXPECT_TRUE(cache->isExpandableImageForKey("image/1", 12));
  EXPECT_FALSE(cache->isExpandableImageForKey("image/2", 40));
  EXPECT_FALSE(cache->isExpandableImageForKey("image/1", LXReaderQorNotFound));
  EXPECT_TRUE(cache->isExpandableImageForKey("$footnote$18446744073709551614", LXReaderQorNotFound));

  // One missing entry leaves three messages, from the package, from the opening of the stream and
  // from the image source. The failure travels up as null.
  EXPECT_FALSE(cache->UIImageForKey("image/77", CGSize{}));
  EXPECT_TRUE(log.contains("Entry \"image/77\" does not exist."));
  EXPECT_TRUE(log.contains("Failed to locate and initiate stream for the file named \"image/77\" in the given package"));
  EXPECT_TRUE(log.contains("Image source does not have any images."));
  EXPECT_FALSE(cache->UIImageForKey("", CGSize{})) << "an empty key from a stored page is no stop";

  Ref<UIImage> marker = cache->UIImageForKey("$footnote$" + std::to_string(kFirstFootnoteID), CGSize{});
  ASSERT_TRUE(marker);
  // The number in a footnote key is not looked up: 3 is no footnote of this chapter and still
  // gives the shared marker.
  EXPECT_EQ(cache->UIImageForKey("$footnote$3", CGSize{}), marker) << "one marker for every footnote";
  EXPECT_EQ(marker, LXReaderQorChapterCache::footnoteImage());
  Ref<UIImage> icon = UIImage::imageNamed("ic_footnote");
  EXPECT_EQ(marker->size(), icon->size());
  EXPECT_EQ(marker->scale(), icon->scale());
  ASSERT_TRUE(UIImagePNGRepresentation(marker).writeToFile(dir.file("marker.png")));
  // Blue where the icon is opaque, clear where it is clear.
  const CGImage& pixels = *marker->CGImage();
  // The marker has the size and scale of the icon, so pixel (x, y) of one corresponds to pixel (x,
  // y) of the other and the icon can serve as a mask.
  const CGImage& mask = *icon->CGImage();
  size_t blue = 0, clear = 0;
  for (size_t y = 0; y < pixels.height(); ++y) {
    for (size_t x = 0; x < pixels.width(); ++x) {
      uint32_t alpha = mask.pixelAt(x, y) >> 24;
      // Pixels with an alpha between 1 and 254 are passed over, since their blended value depends
      // on rounding. The two counts checked after the loop make sure that both exact cases really
      // occurred.
      if (alpha == 255) {
        EXPECT_EQ(pixels.pixelAt(x, y), 0xff77a4b3u);
        ++blue;
      } else if (alpha == 0) {
        EXPECT_EQ(pixels.pixelAt(x, y) >> 24, 0u);
        ++clear;
      }
    }
  }
  EXPECT_GT(blue, 0u);
  EXPECT_GT(clear, 0u);

  // The chapter gone: nothing to read, no stop.
  Ref<LXReaderQorChapterCache> kept = cache;
  // This drops the last owner of the chapter. The cache refers to it without owning it, so the
  // next request for an image finds no chapter and returns null.
  chapter.reset();
  EXPECT_FALSE(kept->UIImageForKey("image/1", CGSize{}));
  EXPECT_TRUE(log.contains("Chapter has been deallocated."));
}

TEST_P(ChapterCacheTest, AFullBuildLaysOutTheFourContentStylesInOrder) {
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  auto parent = NSProgress::progressWithTotalUnitCount(1);
  std::vector<Names> seen;
  ASSERT_TRUE(buildUnder(*cache, parent, [&](double) {
    Names layouts = layoutFilesIn(cacheDirectory);
    // Progress changes more often than files appear, so a listing is recorded when it differs from
    // the one before. What remains is the sequence of states the directory went through.
    if (seen.empty() || seen.back() != layouts) seen.push_back(layouts);
  }));
  // The empty first state is the entity stage. Then one layout is added at a time, in the order
  // Small, Medium, Large, ExtraLarge. Each new name appears at the front because the listing is
  // sorted by name.
  EXPECT_EQ(seen, (std::vector<Names>{{},
                                      {"Small-339x591-2x.veltrix-layout"},
                                      {"Medium-335x589-2x.veltrix-layout", "Small-339x591-2x.veltrix-layout"},
                                      {"Large-331x589-2x.veltrix-layout", "Medium-335x589-2x.veltrix-layout",
                                       "Small-339x591-2x.veltrix-layout"},
                                      kLayoutFiles}));
  EXPECT_DOUBLE_EQ(parent->fractionCompleted(), 1.0);
  EXPECT_TRUE(cache->isValid());
  std::string footnote = "footnote-" + std::to_string(kFirstFootnoteID);
  EXPECT_EQ(listing(cacheDirectory),
            (Names{"ExtraLarge-327x587-2x.veltrix-layout", "Large-331x589-2x.veltrix-layout",
                   "Medium-335x589-2x.veltrix-layout", "Small-339x591-2x.veltrix-layout", "block-infos.plist",
                   footnote, "image-text-12", "image-text-40", "paragraph.veltrix-entity", "string.veltrix-entity"}));

  // Each style reads its own file, with the pages of a fresh typesetting.
  Ref<_LXVXLayoutEngine> previous;
  for (LXReaderStyleContentStyleType type : LXReaderQorChapterCache::allowedChapterContentStyles()) {
    CurrentStyle style(type);
    Ref<_LXVXLayoutEngine> engine = cache->layoutEngine();
    ASSERT_TRUE(engine) << type;
    EXPECT_EQ(engine->contentStyleType(), type);
    // The engine of the previous style is still owned by this test, so a new engine cannot reuse
    // its address and look like the old one.
    EXPECT_NE(engine, previous);
    EXPECT_EQ(cache->layoutEngine(), engine) << "held while its style is current";
    // This engine typesets the same entity under the same style without reading a file, which
    // gives the page count the stored layout has to match.
    Ref<_LXVXLayoutEngine> fresh = _LXVXLayoutEngine::layoutEngineWithEntity(cache->entity());
    ASSERT_TRUE(fresh->layout());
    EXPECT_GE(engine->numberOfPages(), 1u);
    EXPECT_EQ(engine->numberOfPages(), fresh->numberOfPages()) << type;
    previous = engine;
  }
  {
    CurrentStyle large(LXReaderStyleContentStyleTypeLarge);
    Ref<_LXVXLayoutEngine> engine = cache->layoutEngine();
    {
      // While the inner style is current the engine made for Large is not valid. Leaving the block
      // makes Large current again and the same engine valid, so validity is worked out when asked.
      CurrentStyle small(LXReaderStyleContentStyleTypeSmall);
      EXPECT_FALSE(engine->isValid());
    }
    EXPECT_TRUE(engine->isValid());
  }
}

// A layout file with flipped bytes (or cut short) is damage of the cache, not
// of the book: it is dropped and laid out again from the entity at once.
TEST_P(ChapterCacheTest, ADamagedLayoutFileIsMadeAgainInTheSameRun) {
  struct Damage {
    const char* what;
    std::function<void(std::string& bytes)> apply;
  };
  const Damage damages[] = {
      {"bytes flipped", [](std::string& bytes) {
         // The first eight bytes stay as they were. From offset 8 on every seventh byte is
         // inverted, at 8, 15, 22 and so forth, so the file keeps its length and its beginning
         // while its body is spoiled.
         for (size_t i = 8; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(~bytes[i]);
       }},
      {"cut to half", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    ReaderLogCapture log;
    Ref<LXChapter> chapter = fixtureChapter();
    Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
    ASSERT_TRUE(cache->buildEntity());
    CurrentStyle style(LXReaderStyleContentStyleTypeLarge);
    ASSERT_TRUE(cache->buildLayoutForCurrentContentStyle());
    const std::string file = cacheDirectory + "/Large-331x589-2x.veltrix-layout";
    std::string bytes = readTextFile(file);
    const std::string sound = bytes;
    damage.apply(bytes);
    writeTextFile(file, bytes);
    // A later opening of the chapter reads the file again.
    Ref<_LXVXLayoutEngine> engine = LXReaderQorChapterGetCache(fixtureChapter())->layoutEngine();
    // The call that meets the damaged file already returns a usable engine, so the reader needs
    // neither a second attempt nor an eviction.
    ASSERT_TRUE(engine);
    Ref<_LXVXLayoutEngine> fresh = _LXVXLayoutEngine::layoutEngineWithEntity(cache->entity());
    ASSERT_TRUE(fresh->layout());
    EXPECT_EQ(engine->numberOfPages(), fresh->numberOfPages());
    // Laying out the same entity again has to give the same bytes, so writing a layout must not
    // depend on time or addresses. Comparing inside EXPECT_TRUE keeps binary contents out of a
    // failure message.
    EXPECT_TRUE(readTextFile(file) == sound) << "the file is written again as it was";
    EXPECT_TRUE(log.contains("is damaged; it is made again."));
    EXPECT_EQ(layoutFilesIn(cacheDirectory), Names{"Large-331x589-2x.veltrix-layout"});
    // The next kind of damage starts with another build, which needs an empty directory.
    EXPECT_TRUE(cache->evict());
  }
}

// Entity files cut short after their build leave the stamps whole: the cache
// says it is not valid, so the reader builds it again from the package.
TEST_P(ChapterCacheTest, EntityFilesCutShortMakeTheCacheInvalid) {
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());
  ASSERT_TRUE(cache->isValid());
  // The count is noted while the files are whole, for comparison with the rebuilt entity at the
  // end.
  const uint64_t paragraphs = cache->entity()->numberOfParagraphs();
  for (const char* name : {"/paragraph.veltrix-entity", "/string.veltrix-entity"}) {
    std::string bytes = readTextFile(cacheDirectory + name);
    bytes.resize(bytes.size() / 2);
    writeTextFile(cacheDirectory + name, bytes);
  }
  // A second chapter object is needed because the first cache holds the entity it has loaded and
  // would not look at the cut files.
  Ref<LXChapter> again = fixtureChapter();
  Ref<LXReaderQorChapterCache> reopened = LXReaderQorChapterGetCache(again);
  // The stamps still match here, so comparing them cannot be enough. The check also has to notice
  // entity files that no longer open.
  EXPECT_FALSE(reopened->isValid());
  ASSERT_TRUE(reopened->evict());
  ASSERT_TRUE(reopened->buildEntity());
  ASSERT_TRUE(reopened->isValid());
  EXPECT_EQ(reopened->entity()->numberOfParagraphs(), paragraphs);
}

TEST_P(ChapterCacheTest, AnEntityBuildLaysOutOneStyleOnDemand) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());
  CurrentStyle style(LXReaderStyleContentStyleTypeLarge);
  // Asking for an engine reads a stored layout and does not typeset a missing one. The caller gets
  // null and decides whether to build the layout for the current style.
  EXPECT_FALSE(cache->layoutEngine());
  EXPECT_TRUE(log.contains("Failed to read layout cache with content style \"Large\" for chapter \"LXChapter<worksID=1, "
                           "chapterID=2>\" from directory at \"" + cacheDirectory + "\"."));
  ASSERT_TRUE(cache->buildLayoutForCurrentContentStyle());
  EXPECT_EQ(layoutFilesIn(cacheDirectory), Names{"Large-331x589-2x.veltrix-layout"});
  Ref<_LXVXLayoutEngine> engine = cache->layoutEngine();
  ASSERT_TRUE(engine);
  Ref<_LXVXLayoutEngine> fresh = _LXVXLayoutEngine::layoutEngineWithEntity(cache->entity());
  ASSERT_TRUE(fresh->layout());
  EXPECT_EQ(engine->numberOfPages(), fresh->numberOfPages());

  // Image texts and footnotes are typeset at once within their size.
  Ref<_LXVXLayoutEngine> caption = cache->layoutEngineForImageTextWithID(12, CGSize{0, 0});
  ASSERT_TRUE(caption);
  // A zero extent stands for no limit and is replaced by 1000000. A size of 0 by 0 is thus
  // unbounded both ways and gives a single page, while 300 by 0 below keeps its width and leaves
  // the height open.
  EXPECT_EQ(caption->constrainedSize(), (CGSize{1000000.0, 1000000.0}));
  EXPECT_EQ(caption->numberOfPages(), 1u);
  Ref<_LXVXLayoutEngine> note = cache->layoutEngineForFootnoteWithID(kFirstFootnoteID, CGSize{300, 0});
  ASSERT_TRUE(note);
  EXPECT_EQ(note->constrainedSize(), (CGSize{300, 1000000.0}));
  // No footnote has the id 3, so no entity loads and there is nothing to typeset. The result is
  // null and a log message.
  EXPECT_FALSE(cache->layoutEngineForFootnoteWithID(3, CGSize{300, 0}));
  EXPECT_TRUE(log.contains("Entity is nil."));
}

// A phone and a tablet sharing a home: each screen reads a layout of its own
// page size and scale, never the other's, and an engine made for one screen
// is not held once the reader lays out for another.
TEST_P(ChapterCacheTest, EachScreenSizeAndScaleHasItsOwnLayout) {
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->build());
  struct Screen {
    CGRect bounds;
    double scale;
    const char* file;
  };
  // The size in a file name is the screen less the margins of the style. For Medium they take 40
  // from the width and 78 from the height: 375 by 667 becomes 335 by 589, and 768 by 1024 becomes
  // 728 by 946. The last part is the scale.
  const Screen phone{CGRectMake(0, 0, 375, 667), 2, "Medium-335x589-2x.veltrix-layout"};
  const Screen tablet{CGRectMake(0, 0, 768, 1024), 1, "Medium-728x946-1x.veltrix-layout"};
  const Screen tabletRetina{CGRectMake(0, 0, 768, 1024), 2, "Medium-728x946-2x.veltrix-layout"};
  const Screen landscape{CGRectMake(0, 0, 667, 375), 2, "Medium-627x297-2x.veltrix-layout"};
  CurrentStyle style(LXReaderStyleContentStyleTypeMedium);
  std::map<std::string, uint64_t> pages;
  // The phone comes last so that its screen is the current one when the loop ends, and the next
  // engine asked for is the phone's.
  for (const Screen* each : {&tablet, &tabletRetina, &landscape, &phone}) {
    const Screen& screen = *each;
    SCOPED_TRACE(screen.file);
    style.manager().setScreenBounds(screen.bounds, screen.scale);
    // The full build ran with the phone's screen and has already written that layout. The other
    // three screens start without one.
    if (&screen != &phone) {
      EXPECT_FALSE(cache->layoutEngine()) << "no layout of this screen yet";
    }
    ASSERT_TRUE(cache->buildLayoutForCurrentContentStyle());
    Ref<_LXVXLayoutEngine> engine = cache->layoutEngine();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->constrainedSize(), style.manager().contentRectForScreenBounds().size);
    EXPECT_EQ(engine->backingScale(), screen.scale);
    // The identifier of a layout is its file name up to the first dot, so style, page size and
    // scale are all part of it.
    EXPECT_EQ(engine->layoutIdentifier(), std::string(screen.file).substr(0, std::string(screen.file).find('.')));
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(cacheDirectory + "/" + screen.file));
    pages[screen.file] = engine->numberOfPages();
  }
  // The phone's file is the one the full build wrote; the other three are new
  // (made with the phone's insets: the presets are read for the device running).
  EXPECT_EQ(layoutFilesIn(cacheDirectory).size(), kLayoutFiles.size() + 3);

  // Back and forth: each screen finds its own file again, and an engine held
  // for one screen is not valid on another.
  Ref<_LXVXLayoutEngine> phoneEngine = cache->layoutEngine();
  ASSERT_TRUE(phoneEngine);
  // Changing the bounds of the current manager is enough to make the held engine invalid. The
  // engine itself is not altered, and it is valid again once the phone's bounds return.
  style.manager().setScreenBounds(tablet.bounds, tablet.scale);
  EXPECT_FALSE(phoneEngine->isValid());
  Ref<_LXVXLayoutEngine> tabletEngine = cache->layoutEngine();
  ASSERT_TRUE(tabletEngine);
  EXPECT_NE(tabletEngine, phoneEngine);
  EXPECT_EQ(tabletEngine->numberOfPages(), pages[tablet.file]);
  style.manager().setScreenBounds(tabletRetina.bounds, tabletRetina.scale);
  EXPECT_FALSE(tabletEngine->isValid()) << "the same size at another scale";
  style.manager().setScreenBounds(phone.bounds, phone.scale);
  EXPECT_TRUE(phoneEngine->isValid());
  EXPECT_EQ(cache->layoutEngine()->numberOfPages(), pages[phone.file]);
}

TEST_P(ChapterCacheTest, ACancelledBuildLeavesNoStamp) {
  ReaderLogCapture log;
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  struct Case {
    // At 20/123, about 0.163, no layout has been written yet. At 70/123, about 0.569, Small and
    // Medium are done and Large is not.
    double cancelAt;  // the parent's fraction at which it is cancelled
    Names layouts;
    const char* message;
  };
  const Case cases[] = {
      {20.0 / 123, {}, "\"build\" is cancelled."},
      {70.0 / 123,
       {"Medium-335x589-2x.veltrix-layout", "Small-339x591-2x.veltrix-layout"},
       "\"_buildLayoutCache\" is cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(cache->evict());
    auto parent = NSProgress::progressWithTotalUnitCount(1);
    EXPECT_FALSE(buildUnder(*cache, parent, [&](double fraction) {
      // The small margin absorbs rounding in the fraction, which might otherwise fall just short
      // of the threshold. The second condition keeps later changes from cancelling again.
      // Cancelling the parent reaches the build through its child progress.
      if (fraction >= c.cancelAt - 1e-9 && !parent->isCancelled()) parent->cancel();
    }));
    EXPECT_TRUE(log.contains(c.message));
    EXPECT_EQ(layoutFilesIn(cacheDirectory), c.layouts);
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(cacheDirectory + "/paragraph.veltrix-entity"));
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath(cacheDirectory + "/block-infos.plist"));
    // The entity files and infos are complete, yet nothing vouches for them. A cancelled build
    // must not leave a directory that a later run takes for a finished cache.
    EXPECT_EQ(NSFileManager::defaultManager()->extendedAttributeNames(cacheDirectory), Names{});
    EXPECT_FALSE(cache->isValid());
  }
}

TEST(LXVXLayoutEngineTest, PhonesCubeTheFirstPassTolerance) {
  TempDir dir;
  Ref<VXEntity> entity = VXEntity::entity();
  entity->beginParagraphWithStyleNames("", 1);
  entity->appendInlineText("Some text.", "");
  entity->endParagraph();
  // The entity is closed for editing before any engine is made from it.
  entity->makeImmutable();
  CurrentStyle style(LXReaderStyleContentStyleTypeMedium);
  // An engine created directly from the same entity and style sheet shows the tolerance before the
  // phone's adjustment. It is released by hand because no Ref owns it.
  VTLayoutEngine* plain = VTLayoutEngineCreate(entity->internalEntity(), style.manager().styleSheet()->internalStyleSheet());
  double tolerance = VTLayoutEngineGetFirstPassAdjustmentRatioTolerance(plain);
  VTRelease(plain);
  Ref<_LXVXLayoutEngine> phone = _LXVXLayoutEngine::layoutEngineWithEntity(entity);
  // The engine keeps the tolerance in single precision.
  EXPECT_NEAR(phone->firstPassAdjustmentRatioTolerance(), std::pow(tolerance, 3.0), 1e-6);
  EXPECT_TRUE(phone->allowsWidow());
  EXPECT_TRUE(phone->allowsOrphan());
  EXPECT_EQ(phone->constrainedSize(), style.manager().contentRectForScreenBounds().size);
  // From here to the end of the test the device counts as a tablet, where the tolerance is taken
  // over as it is. The phone's engine was made before this point and has already been checked.
  ScopedDeviceProfile pad("ipad-retina");
  EXPECT_DOUBLE_EQ(_LXVXLayoutEngine::layoutEngineWithEntity(entity)->firstPassAdjustmentRatioTolerance(), tolerance);
}

// No CurrentStyle is in scope, and an engine cannot be made without a current style manager, so
// the program stops. GoogleTest checks this in a child process, and suites whose names end in
// DeathTest run ahead of the others.
TEST(LXVXLayoutEngineDeathTest, NoCurrentStyleManagerStops) {
  Ref<VXEntity> entity = VXEntity::entity();
  entity->makeImmutable();
  EXPECT_DEATH(_LXVXLayoutEngine::layoutEngineWithEntity(entity), "returns nil");
}

TEST_P(ChapterCacheTest, PagesDrawTheirImagesThroughTheCache) {
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->build());
  CurrentStyle style(LXReaderStyleContentStyleTypeMedium);
  Ref<_LXVXLayoutEngine> engine = cache->layoutEngine();
  ASSERT_TRUE(engine);
  Ref<VXPage> page = engine->pageAtIndex(0);
  ASSERT_TRUE(page);
  CGSize size = engine->constrainedSize();
  // The context is opaque and has one pixel per point, so flat areas keep their exact colour and
  // can be counted afterwards.
  UIGraphicsBeginImageContextWithOptions(size, true, 1);
  CGContext* context = UIGraphicsGetCurrentContext();
  context->setFillColor(CGColor{1, 1, 1, 1});
  context->fillRect(CGRect{{0, 0}, size});
  // The page does not hold its images. It asks the object passed here for them by key while
  // drawing, which is the path this test follows.
  page->renderInContext(*context, CGPoint{0, 0}, cache.get());
  Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  ASSERT_TRUE(picture);
  if (const char* keep = std::getenv("QOR_TEST_PICTURES")) {
    UIImagePNGRepresentation(picture).writeToFile(std::string(keep) + "/chapter-cache-page.png");
  }
  size_t imagePixels = 0, markerPixels = 0;
  // Matches are exact, so edges blended by scaling do not count. The thresholds are therefore far
  // below the 2400 pixels of the 60 by 40 image. The first colour is that of the normal variant;
  // the large one has another.
  for (uint32_t pixel : picture->CGImage()->pixels()) {
    imagePixels += pixel == 0xff336699u;
    markerPixels += pixel == 0xff77a4b3u;
  }
  EXPECT_GT(imagePixels, 100u) << "image 12 drawn from the package";
  EXPECT_GT(markerPixels, 10u) << "the footnote marker drawn";
}

TEST_P(ChapterCacheTest, ImagesStreamFromAPackageThatIsNotKept) {
  Ref<LXChapter> fixture = fixtureChapter();
  auto chapter = std::make_shared<UnkeptPackageChapter>(1, 2);
  // The fixture chapter serves to write the package. This chapter then reads the same file while
  // declining to keep it open between calls.
  chapter->setPackagePath(fixture->packagePath());
  chapter->setChapterCacheDirectory(cacheDirectory);
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());
  Ref<UIImage> image = cache->UIImageForKey("image/1l", CGSize{});
  ASSERT_TRUE(image);
  // The point (100, 70) lies outside the 60 by 40 image, so it can come from the large variant
  // alone. Being near the far corner, it also shows that the stream could be read well into the
  // picture.
  EXPECT_EQ(image->CGImage()->pixelAt(100, 70), 0xff996633u);
  EXPECT_EQ(cache->expandedImageWithBlockID(12)->size(), (CGSize{120, 80}));
}

TEST_P(ChapterCacheTest, QueriesAndPurgesFromSeveralThreads) {
  Ref<LXChapter> chapter = fixtureChapter();
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
  ASSERT_TRUE(cache->buildEntity());
  std::vector<std::thread> readers;
  // The threads count mistakes here rather than use assertions, and the sum is checked once they
  // have finished.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        // A missing answer is counted as wrong too, since an empty optional differs from the list.
        // A purge in the middle of a query must therefore lead to a reload and not to a gap.
        if (cache->blockIDsForContainerWithID(7) != std::vector<uint64_t>{21, 20}) ++wrong;
        if (cache->blockInfoWithID(12).isNull()) ++wrong;
        // The Ref keeps this entity alive even if a purge makes the cache let go of it before the
        // paragraphs are counted.
        Ref<VXEntity> entity = cache->entity();
        if (!entity || entity->numberOfParagraphs() != 5) ++wrong;
      }
    });
  }
  for (int i = 0; i < 50; ++i) {
    // Notifications are delivered on the posting thread, so these purges run on the main thread
    // while the readers are at work.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
  }
  // Joining comes before the result is read and before the locals captured by reference go out of
  // scope.
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

// Each case runs with false and then true, and the suffix chosen here shows in its name which way
// the stamps were kept.
INSTANTIATE_TEST_SUITE_P(Stamps, ChapterCacheTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InASidecarFile" : "InExtendedAttributes";
                         });

TEST(LXReaderQorChapterCacheHostTest, TheHostStampFollowsTheFixedTable) {
  struct utsname name {};
  ASSERT_EQ(::uname(&name), 0);
  std::string machine = name.machine;
  // The expected stamp follows from the machine name reported by the running system. A name
  // outside the two listed ones gets "0-0-1".
  const char* expected = machine == "x86_64" ? "16777223-3-1" : machine == "aarch64" ? "16777228-0-1" : "0-0-1";
  EXPECT_EQ(LXReaderQorChapterCache::hostArchInfo(), expected);
}

TEST(LXReaderQorPlaceholderChapterTest, FourSharedKindsEqualByKind) {
  Ref<LXReaderQorChapter> beginning = LXReaderQorChapter::publicationBeginnningPlaceholderChapter();
  Ref<LXReaderQorChapter> ending = LXReaderQorChapter::publicationEndingPlaceholderChapter();
  Ref<LXReaderQorChapter> gift = LXReaderQorChapter::giftMessagePlaceholderChapter();
  Ref<LXReaderQorChapter> corruption = LXReaderQorChapter::corruptionPlaceholderChapter();
  EXPECT_EQ(LXReaderQorChapter::corruptionPlaceholderChapter(), corruption);
  EXPECT_EQ(beginning->description(), "LXReaderQorPublicationBeginningPlaceholderChapter");
  EXPECT_EQ(ending->description(), "LXReaderQorPublicationEndingPlaceholderChapter");
  EXPECT_EQ(gift->description(), "LXReaderQorGiftMessagePlaceholderChapter");
  EXPECT_EQ(corruption->description(), "LXReaderQorCorruptionPlaceholderChapter");

  // Casting to a reference throws when the type does not match, so a wrong class fails the test
  // here instead of leaving a null pointer for the lines below.
  auto& placeholder = dynamic_cast<_LXReaderQorPlaceholderChapter&>(*corruption);
  EXPECT_TRUE(placeholder.isEqual(corruption.get()));
  EXPECT_FALSE(placeholder.isEqual(beginning.get()));
  EXPECT_FALSE(placeholder.isEqual(nullptr));
  Ref<LXChapter> record = LXChapter::initWithWorksID(1, 2);
  EXPECT_FALSE(placeholder.isEqual(record.get()));
  // Equality goes by kind, and kinds that are not equal are expected to have different hashes as
  // well.
  EXPECT_NE(placeholder.hash(), dynamic_cast<_LXReaderQorPlaceholderChapter&>(*beginning).hash());
  EXPECT_TRUE(LXReaderQorChapterIsEqual(corruption.get(), corruption.get()));
  EXPECT_FALSE(LXReaderQorChapterIsEqual(record.get(), corruption.get()));
  EXPECT_TRUE(LXReaderQorChapterIsEqual(record.get(), record.get()));

  // No package, no cache directory, no purchase status: a placeholder to every caller.
  for (const auto& chapter : {beginning, ending, gift, corruption}) {
    EXPECT_FALSE(chapter->chapterPackage());
    EXPECT_FALSE(chapter->chapterCacheDirectory());
    EXPECT_FALSE(chapter->purchasableStatus());
    // An empty optional means that the chapter gives no answer, which is not the same as the
    // explicit no of UncachedChapter.
    EXPECT_FALSE(chapter->allowsChapterCache());
    EXPECT_FALSE(chapter->chapterLanguage());
  }
}

}  // namespace
