#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/LXAnnotation.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalNoteStore.h"

// Posted on the main queue after a batch that changed annotations, with the
// store as object and the works id under LXAnnotationWorksIDUserInfoKey.
inline constexpr const char* LXLocalAnnotationManagerUpdatedNotification =
    "LXLocalAnnotationManagerUpdatedNotification";
inline constexpr const char* LXAnnotationWorksIDUserInfoKey = "LXAnnotationWorksIDUserInfoKey";

// The underlines and annotations of one works: one shared store per works while
// held. Underlines that overlap or touch merge into one; removing underlining
// from part of one leaves the rest. Each merge and split is one transaction.
// Queries that show notes take rows that are not deleted and belong to nobody
// or to the data source's current user.
class LXLocalAnnotationManager : public LXLocalNoteStore<LXLocalAnnotationManagerDataSource> {
 public:
  using Annotations = std::vector<Ref<LXAnnotation>>;

  static Ref<LXLocalAnnotationManager> managerWithWorksID(uint64_t worksID,
                                                          DBDatabase& database = DBDatabase::shared());
  static void flushCachedManagers();
  static std::vector<uint64_t> worksIDWithUnmergedChangesets(DBDatabase& database = DBDatabase::shared());

  LXLocalAnnotationManager(uint64_t worksID, DBDatabase& database);

  // The position queries' clauses. "deleted = 0" stays literal so that the
  // planner can take the index of live rows; row values compare in order, so
  // the start bound is a range over it. Arguments: works, type, user, then
  // package index and the range's end then start (paragraph, offset) for the
  // touching rows, LIMIT and OFFSET for a page.
  static constexpr const char* kTouchingClause =
      "worksID = ? AND deleted = 0 AND type = ? AND userID IN (0, ?) AND packageIndex = ? AND "
      "(paragraphIndexOfStartPoint, paragraphOffsetOfStartPoint) <= (?, ?) AND "
      "(paragraphIndexOfEndPoint, paragraphOffsetOfEndPoint) >= (?, ?) "
      "ORDER BY paragraphIndexOfStartPoint ASC, paragraphOffsetOfStartPoint ASC, paragraphIndexOfEndPoint ASC, "
      "paragraphOffsetOfEndPoint ASC";
  static constexpr const char* kPageClause =
      "worksID = ? AND deleted = 0 AND type = ? AND userID IN (0, ?) AND packageIndex >= 0 AND "
      "paragraphIndexOfStartPoint >= 0 AND paragraphIndexOfEndPoint >= 0 ORDER BY packageIndex ASC, "
      "paragraphIndexOfStartPoint ASC, paragraphOffsetOfStartPoint ASC, paragraphIndexOfEndPoint ASC, "
      "paragraphOffsetOfEndPoint ASC LIMIT ? OFFSET ?";

  // Visible rows of the type touching the range, in order; nullopt when none.
  std::optional<Annotations> annotationsWithSearchRange(const LXLocalSearchRange& range, int64_t type);
  std::optional<Annotations> underlinesWithSearchRange(const LXLocalSearchRange& range) {
    return annotationsWithSearchRange(range, LXAnnotationTypeUnderline);
  }
  std::optional<Annotations> notesWithSearchRange(const LXLocalSearchRange& range) {
    return annotationsWithSearchRange(range, LXAnnotationTypeAnnotation);
  }
  // One page of visible, located rows of the type in reading order, excerpts filled.
  Annotations annotationsWithType(int64_t type, uint64_t offset, uint64_t limit);
  // Every unsynced row of the works, deleted ones and other users' included.
  Annotations fetchUnsyncedAnnotations();

  // The saved underline (the merged one when it touched others); nullptr when a save failed.
  Ref<LXAnnotation> createUnderlineWithPackageID(int64_t packageID, int64_t startParagraphID, int64_t startOffset,
                                                 int64_t endParagraphID, int64_t endOffset);
  Ref<LXAnnotation> createNoteWithPackageID(int64_t packageID, int64_t startParagraphID, int64_t startOffset,
                                            int64_t endParagraphID, int64_t endOffset, const std::string& note,
                                            int64_t privacy);
  bool updateNote(const std::string& note, const Ref<LXAnnotation>& annotation);
  bool togglePrivacyOfAnnotation(const Ref<LXAnnotation>& annotation);
  // Marks the row deleted for upload, or removes it when the server knows of the deletion.
  void deleteAnnotationWithUUID(const std::string& UUID);
  // synced: the server has the deletion, remove the rows; else mark them deleted for upload.
  void deleteAnnotationWithUUIDSet(const std::vector<std::string>& UUIDs, bool synced);
  // Removes underlining from the passage; the parts of underlines outside it
  // stay. False when the storage refused it: then nothing changed.
  bool deleteUnderlineWithPackageID(int64_t packageID, int64_t startParagraphID, int64_t startOffset,
                                    int64_t endParagraphID, int64_t endOffset);
  void markSyncedWithUUIDs(const std::vector<std::string>& UUIDs);
  // What an upload learnt, applied only to rows not edited since it read them:
  // accepted rows become synced, gone rows (deletion known to the server, or
  // refused) are removed.
  void applyUploadOutcome(const std::vector<LXNoteVersion>& accepted, const std::vector<LXNoteVersion>& gone);
  // A created row takes the server's id; the sharing wishes went with the
  // creating request. Whatever else the row holds is left as it is now.
  void setServerIDOfAnnotation(const std::string& UUID, uint64_t annotationID);
  // Merges the server's complete list of the works' annotations.
  void refreshAnnotationsWithJSONObjectArray(const Value::Array& objects);

 private:
  struct Input {
    int64_t packageID = 0;
    int64_t startParagraphID = 0, startOffset = 0, endParagraphID = 0, endOffset = 0;
    std::optional<std::string> note;
    int64_t type = LXAnnotationTypeUnderline;
    int64_t privacy = 0;
    std::optional<std::string> UUID;
    uint64_t annotationID = 0;
    uint64_t userID = 0;
    Date createTime, updateTime;
    std::optional<Date> noteUpdateTime;
    bool synced = false;
    bool fromServer = false;
  };
  Input localInput(int64_t packageID, int64_t startParagraphID, int64_t startOffset, int64_t endParagraphID,
                   int64_t endOffset, LXLocalAnnotationManagerDataSource* source);

  void batch(const std::function<void()>& work);
  void bootstrapIfNeeded();
  // On the queue; *failed is set when a save failed.
  Ref<LXAnnotation> save(const Input& input, LXLocalAnnotationManagerDataSource* source, bool* failed);
  Ref<LXAnnotation> mergeUnderline(const Ref<LXAnnotation>& underline, LXLocalAnnotationManagerDataSource* source,
                                   bool* failed);
  bool deriveLocation(const Ref<LXAnnotation>& annotation, LXLocalAnnotationManagerDataSource* source);
  bool markDeletedForUpload(const Annotations& rows);
  Annotations touching(const LXLocalSearchRange& range, int64_t type, uint64_t currentUser);
  void reloadLiveAnnotations(const std::vector<std::string>& UUIDs);
  uint64_t currentUser();
};
