/*
 * Checks the bookmark, annotation, progress and sync-stats rows on their way between memory, the
 * database and the server's JSON. Rows come from the fixture's database by key, are filled through
 * setters, then turned into JSON with syncEntity() or saved and read back. The server types go the
 * other way, from JSON to plain fields with fallbacks. Some fields live in memory alone, so
 * reading a row again clears them, which the storage test depends on.
 */
#include <gtest/gtest.h>

#include "data/LXAnnotation.h"
#include "data/LXBookmark.h"
#include "data/LXProgress.h"
#include "data/LXSyncStats.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "tests/data/UserDatabaseFixture.h"

namespace {

using NoteRowsTest = UserDatabaseFixture;

// The two times differ by 100 seconds, so a create time sent in place of an update time would fail
// a comparison.
const Date kCreate(1600000000);
const Date kUpdate(1600000100);

// Fills the position and the row's times but leaves note, note time, type and privacy at their
// defaults, and does not save. Tests that need a stored row have to save it themselves.
Ref<LXAnnotation> makeAnnotation(DBDatabase& database, const std::string& uuid) {
  auto annotation = database.findOrCreate<LXAnnotation>(Value(uuid));
  annotation->setWorksID(7);
  annotation->setPackageID(11);
  annotation->setParagraphIDOfStartPoint(100);
  annotation->setParagraphOffsetOfStartPoint(3);
  annotation->setParagraphIDOfEndPoint(101);
  annotation->setParagraphOffsetOfEndPoint(9);
  annotation->setCreateTime(kCreate);
  annotation->setUpdateTime(kUpdate);
  return annotation;
}

TEST_F(NoteRowsTest, UsableOnlyWhenEveryDerivedIndexIsKnown) {
  // An index of -1 means unknown and 0 is a valid first position. A bookmark needs its package and
  // paragraph; an annotation needs its end paragraph too, so {3, 0, -1} is usable as a bookmark
  // but not as an annotation.
  struct Case {
    int64_t package, start, end;
    bool bookmarkUsable, annotationUsable;
  } cases[] = {
      {3, -1, 0, false, false}, {3, 0, -1, true, false}, {-1, 0, 0, false, false},
      {0, 0, 0, true, true},    {3, 5, 5, true, true},
  };
  for (const auto& c : cases) {
    LXBookmark bookmark;
    bookmark.setPackageIndex(c.package);
    bookmark.setParagraphIndex(c.start);
    EXPECT_EQ(bookmark.isUsable(), c.bookmarkUsable) << c.package << " " << c.start;
    LXAnnotation annotation;
    annotation.setPackageIndex(c.package);
    annotation.setParagraphIndexOfStartPoint(c.start);
    annotation.setParagraphIndexOfEndPoint(c.end);
    EXPECT_EQ(annotation.isUsable(), c.annotationUsable) << c.package << " " << c.start << " " << c.end;
  }
  LXBookmark fresh;
  // A new row starts with its index unknown, not at 0, so it cannot pass for the first package.
  EXPECT_EQ(fresh.packageIndex(), -1);
  EXPECT_FALSE(fresh.isUsable());
}

TEST_F(NoteRowsTest, ABookmarkTravelsWithItsUUIDInLowerCase) {
  auto bookmark = database.findOrCreate<LXBookmark>(Value("0A1B2C3D-AAAA-BBBB-CCCC-DDDDEEEEFFFF"));
  bookmark->setWorksID(7);
  bookmark->setPackageID(11);
  bookmark->setParagraphID(100);
  bookmark->setParagraphOffset(5);
  bookmark->setUpdateTime(kUpdate);
  // Comparing the whole dictionary also catches a key too many.
  EXPECT_EQ(bookmark->syncEntity(), Value::dictionary({
                                        {"uuid", "0a1b2c3d-aaaa-bbbb-cccc-ddddeeeeffff"},
                                        {"works_id", uint64_t{7}},
                                        {"package_id", 11},
                                        {"paragraph_id", 100},
                                        {"paragraph_offset", 5},
                                        {"update_time", zk_ISO8601Representation(kUpdate)},
                                    }));
  // Lower case is for the JSON alone; the row keeps its key as given.
  EXPECT_EQ(bookmark->UUID(), "0A1B2C3D-AAAA-BBBB-CCCC-DDDDEEEEFFFF");
}

TEST_F(NoteRowsTest, AnAnnotationTravelsAsStoredWithItsNoteOnlyWhenItHasOne) {
  auto underline = makeAnnotation(database, "ABCDEF01-0000-0000-0000-000000000000");
  Value json = underline->syncEntity();
  // Eleven keys without a note; setting one below makes twelve.
  EXPECT_EQ(json.count(), 11u);
  // Unlike a bookmark's, this UUID keeps its case.
  EXPECT_EQ(json["uuid"], Value("ABCDEF01-0000-0000-0000-000000000000"));
  EXPECT_EQ(json.find("note"), nullptr);
  // Privacy travels as a letter: the default gives "X", and 1 gives "P" below.
  EXPECT_EQ(json["privacy"], Value("X"));
  // Without its own time the note goes with the row's.
  EXPECT_EQ(json["note_update_time"], Value(zk_ISO8601Representation(kUpdate)));
  EXPECT_EQ(json["create_time"], Value(zk_ISO8601Representation(kCreate)));
  EXPECT_EQ(json["start_paragraph_id"], Value(100));
  EXPECT_EQ(json["end_offset"], Value(9));
  EXPECT_EQ(json.find("type"), nullptr);

  // An empty note is still a note: it differs from no value, so the key appears with "".
  underline->setNote(std::string());
  underline->setPrivacy(1);
  // Once the note has its own time, that one is sent in place of the row's update time.
  underline->setNoteUpdateTime(Date(1600000200));
  json = underline->syncEntity();
  EXPECT_EQ(json.count(), 12u);
  EXPECT_EQ(json["note"], Value(""));
  EXPECT_EQ(json["privacy"], Value("P"));
  EXPECT_TRUE(underline->isPublicized());
  EXPECT_EQ(json["note_update_time"], Value(zk_ISO8601Representation(Date(1600000200))));
}

TEST_F(NoteRowsTest, ProgressHasFourKeys) {
  auto progress = LXProgress::progressWithNewID(database);
  EXPECT_GT(progress->ID(), 0u);
  progress->setPackageID(2);
  progress->setParagraphID(3);
  progress->setParagraphOffset(4);
  progress->setUpdateTime(kUpdate);
  // The row's own ID is not among the keys sent.
  EXPECT_EQ(progress->syncEntity(), Value::dictionary({{"paragraph_id", 3},
                                                       {"paragraph_offset", 4},
                                                       {"package_id", 2},
                                                       {"update_time", zk_ISO8601Representation(kUpdate)}}));
  progress->setWorksID(9);
  progress->setDeviceID("device");
  EXPECT_EQ(database.save(progress), DBResultSucceeded);
  // With the first row saved, the next new ID must not collide with it.
  EXPECT_NE(LXProgress::progressWithNewID(database)->ID(), progress->ID());
}

TEST_F(NoteRowsTest, EveryFieldSurvivesTheDatabaseAndAReloadClearsTheUnstoredOnes) {
  auto annotation = makeAnnotation(database, "AAAA0000-0000-0000-0000-000000000001");
  // The top bit alone, one above the largest signed 64-bit value, so a signed conversion on the
  // way must not lose it.
  annotation->setAnnotationID(uint64_t{1} << 63);
  annotation->setUserID(42);
  annotation->setNote(std::string(1 << 20, 'n'));  // a 1 MB note
  annotation->setType(LXAnnotationTypeAnnotation);
  annotation->setEtag("etag-1");
  annotation->setPackageIndex(1);
  annotation->setParagraphIndexOfStartPoint(2);
  annotation->setParagraphIndexOfEndPoint(3);
  // The half second checks that times are not cut to whole seconds in the database.
  annotation->setNoteUpdateTime(Date(1600000300.5));
  annotation->setPendingSocialSharingItems(6);
  // Content, image key and progress are the fields the database does not store; they are set here
  // so that the reload has something to clear.
  annotation->setContent("excerpt");
  annotation->setImageKey("image");
  annotation->setProgress(0.5f);
  ASSERT_EQ(database.save(annotation), DBResultSucceeded);
  // Nothing has changed since the last save, so a second one reports that instead of success.
  EXPECT_EQ(database.save(annotation), DBResultNoChanges);

  // Change the row behind the object, then read it back.
  ASSERT_TRUE(database.executeUpdate("UPDATE LXAnnotation SET privacy = 1 WHERE UUID = ?", {Value(annotation->UUID())}));
  // The reload takes the new privacy from the row and resets the unstored fields to empty or zero.
  ASSERT_TRUE(database.reload(annotation));
  EXPECT_EQ(annotation->privacy(), 1);
  EXPECT_EQ(annotation->content(), "");
  EXPECT_EQ(annotation->imageKey(), "");
  EXPECT_EQ(annotation->progress(), 0.0f);

  // A fresh object reads every column back.
  annotation.reset();
  // The test has dropped its own reference, so these values have to come from the stored columns.
  auto loaded = database.find<LXAnnotation>(Value("AAAA0000-0000-0000-0000-000000000001"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->annotationID(), uint64_t{1} << 63);
  EXPECT_EQ(loaded->userID(), 42u);
  // 1 << 20 is 1,048,576 characters, the full length that was saved.
  EXPECT_EQ(loaded->note()->size(), size_t{1} << 20);
  EXPECT_EQ(loaded->type(), LXAnnotationTypeAnnotation);
  EXPECT_EQ(loaded->etag(), "etag-1");
  EXPECT_EQ(loaded->paragraphIndexOfEndPoint(), 3);
  EXPECT_EQ(loaded->noteUpdateTime(), Date(1600000300.5));
  EXPECT_EQ(loaded->pendingSocialSharingItems(), 6u);
  EXPECT_EQ(loaded->createTime(), kCreate);
  EXPECT_FALSE(loaded->isDeleted());

  auto bookmark = database.findOrCreate<LXBookmark>(Value("B1"));
  bookmark->setContent("excerpt");
  bookmark->setProgress(0.25f);
  bookmark->setUpdateTime(kUpdate);
  ASSERT_EQ(database.save(bookmark), DBResultSucceeded);
  // Announcing an outside change makes the held bookmark read its row again without a reload()
  // call, so its unstored fields are cleared as well.
  database.tableChangedOutside(LXBookmark::table());
  EXPECT_EQ(bookmark->content(), "");
  EXPECT_EQ(bookmark->progress(), 0.0f);

  auto stats = database.findOrCreate<LXProgressSyncStats>(Value(7));
  stats->setSyncTime(kUpdate);
  EXPECT_EQ(database.save(stats), DBResultSucceeded);
  auto bookmarkStats = database.findOrCreate<LXBookmarkSyncStats>(Value(7));
  EXPECT_EQ(database.save(bookmarkStats), DBResultSucceeded);
  // A time that was never set stays absent after saving, and does not turn into a zero date.
  EXPECT_FALSE(database.find<LXBookmarkSyncStats>(Value(7))->refreshTime().has_value());
}

TEST_F(NoteRowsTest, ServerJSONReadsWithItsFallbacks) {
  // The UUID arrives in lower case and is raised to upper case, and the paragraph id is given as
  // text to show that "44" is read as 44.
  auto bookmark = LXServerBookmark::fromJSON(Value::dictionary({{"uuid", "ab-cd"},
                                                                {"package_id", 3},
                                                                {"paragraph_id", "44"},
                                                                {"paragraph_offset", 5},
                                                                {"update_time", "2016-05-01T12:34:56+0800"}}));
  ASSERT_TRUE(bookmark);
  EXPECT_EQ(bookmark->UUID, "AB-CD");
  EXPECT_EQ(bookmark->paragraphID, 44);
  EXPECT_EQ(bookmark->updateTime, zk_dateByParsingISO8601Representation("2016-05-01T12:34:56+0800"));
  // A UUID that is not text refuses the whole bookmark.
  EXPECT_FALSE(LXServerBookmark::fromJSON(Value::dictionary({{"uuid", 5}})));

  // Type, privacy and note are read when they are text. "U" gives an underline, while a missing
  // type, "NOTE" or a number gives an annotation. "PUBLIC" gives privacy 1; "X", a missing value
  // or the number 1 gives 0. A missing or numeric note becomes an empty string.
  struct Case {
    const char* what;
    Value type, privacy, note;
    int64_t wantType, wantPrivacy;
    const char* wantNote;
  } cases[] = {
      {"missing fields", Value(), Value(), Value(), LXAnnotationTypeAnnotation, 0, ""},
      {"texts", Value("NOTE"), Value("PUBLIC"), Value("hi"), LXAnnotationTypeAnnotation, 1, "hi"},
      {"underline, private", Value("U"), Value("X"), Value(""), LXAnnotationTypeUnderline, 0, ""},
      {"not texts", Value(1), Value(1), Value(3), LXAnnotationTypeAnnotation, 0, ""},
  };
  for (const auto& c : cases) {
    Value json = Value::dictionary({{"uuid", "ef-01"}, {"id", 99}, {"user_id", "12"}, {"is_deleted", true}});
    // A null in the table leaves the key out, so the first case tests missing keys and not null
    // values.
    if (!c.type.isNull()) json.set("type", c.type);
    if (!c.privacy.isNull()) json.set("privacy", c.privacy);
    if (!c.note.isNull()) json.set("note", c.note);
    auto annotation = LXServerAnnotation::fromJSON(json);
    ASSERT_TRUE(annotation) << c.what;
    EXPECT_EQ(annotation->UUID, "EF-01");
    EXPECT_EQ(annotation->type, c.wantType) << c.what;
    EXPECT_EQ(annotation->privacy, c.wantPrivacy) << c.what;
    EXPECT_EQ(annotation->note, c.wantNote) << c.what;
    EXPECT_EQ(annotation->annotationID, 99u);
    // The user id was sent as the text "12", the annotation id as a number; both are accepted.
    EXPECT_EQ(annotation->userID, 12u);
    EXPECT_TRUE(annotation->isDeleted);
  }
}

}  // namespace
