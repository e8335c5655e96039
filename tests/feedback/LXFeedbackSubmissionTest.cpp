/*
 * Drives LXFeedbackSubmission::uploadAttachments with substitute uploaders and checks how many
 * uploads run at once, which ones start, and what the completion receives. HeldUploads keeps the
 * callbacks of each started upload, so a test chooses when and in what order the replies arrive.
 * An Outcome counts the completions and keeps the latest result, where an empty optional means the
 * submission failed. Tests pump the main queue between steps, since starts and completions need
 * not happen inside the call that causes them.
 */
#include "feedback/LXFeedbackSubmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/graphics/CGImage.h"

namespace {

// Width 10 + i tells image i apart once it reaches the uploader.
Ref<UIImage> imageOfSize(size_t width, size_t height) {
  return UIImage::imageWithCGImage(CGImage::create(width, height, std::vector<uint32_t>(width * height, 0xFF336699u)));
}

// The tests build at most nine images here, so widths run from 10 to 18. That is far below the
// 1024 bound checked further down, so no scaling changes the width that serves as the tag.
std::vector<Ref<UIImage>> taggedImages(size_t count) {
  std::vector<Ref<UIImage>> images;
  for (size_t i = 0; i < count; ++i) images.push_back(imageOfSize(10 + i, 8));
  return images;
}

// The API stand-in: records each upload as it starts and holds its callbacks
// until the test answers it.
class HeldUploads {
 public:
  struct Upload {
    size_t index;
    Ref<UIImage> image;
    LXAPITask::Success success;
    LXAPITask::Failure failure;
  };

  // The returned function captures this, so the HeldUploads object has to outlive the submission
  // that uses it. The lock covers all three records, so a count read by the test never sees a
  // half-recorded start.
  LXFeedbackSubmission::Upload uploader() {
    return [this](const Ref<UIImage>& image, LXAPITask::Success success, LXAPITask::Failure failure) {
      std::lock_guard lock(mutex_);
      // Undoes the width tag: width 13 gives index 3. Widths below 10 map to 0, because the
      // unsigned subtraction would otherwise wrap to a huge index.
      const size_t index = image->CGImage()->width() >= 10 ? image->CGImage()->width() - 10 : 0;
      held_.push_back({index, image, std::move(success), std::move(failure)});
      started_.push_back(index);
      // Measured after the push, so it holds the largest number of uploads ever unanswered at one
      // moment, which is what the slot limit bounds.
      peak_ = std::max(peak_, held_.size());
    };
  }

  size_t startedCount() {
    std::lock_guard lock(mutex_);
    return started_.size();
  }
  std::vector<size_t> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  size_t peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }
  void waitForStarted(size_t count) {
    ASSERT_TRUE(pumpMainUntil([&] { return startedCount() >= count; }));
  }
  // Answers the held upload of image `index` on the main thread.
  void answer(size_t index, const Value& reply) {
    // take() has released the mutex by the time the callback runs. A reply can free a slot and
    // start the next upload, and that start locks the same non-recursive mutex.
    Upload upload = take(index);
    upload.success(nullptr, nullptr, reply);
  }
  void fail(size_t index) {
    Upload upload = take(index);
    upload.failure(nullptr, nullptr, nullptr, Value());
  }
  Ref<UIImage> heldImage(size_t index) {
    std::lock_guard lock(mutex_);
    for (const Upload& upload : held_)
      if (upload.index == index) return upload.image;
    return nullptr;
  }

 private:
  Upload take(size_t index) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(held_.begin(), held_.end(), [&](const Upload& u) { return u.index == index; });
    EXPECT_NE(found, held_.end()) << "image " << index << " is not in flight";
    Upload upload = std::move(*found);
    held_.erase(found);
    return upload;
  }

  std::mutex mutex_;
  std::vector<Upload> held_;
  std::vector<size_t> started_;
  size_t peak_ = 0;
};

struct Outcome {
  // Counted rather than flagged, so that a completion delivered twice shows up as 2.
  int calls = 0;
  std::optional<Value> attachments;
};

// The callback writes through a reference, so the Outcome must still exist when the completion
// arrives. Tests wait for calls to rise before they read attachments.
LXFeedbackSubmission::Completion recordInto(Outcome& outcome) {
  return [&outcome](std::optional<Value> attachments) {
    ++outcome.calls;
    outcome.attachments = std::move(attachments);
  };
}

// Ids start at 100 so that a server id cannot be mistaken for an image index: image 3 is answered
// with id 103.
Value idReply(size_t index) { return Value::dictionary({{"id", static_cast<uint64_t>(100 + index)}}); }

}  // namespace

TEST(LXFeedbackSubmissionTest, SlotsAreOneOnCellularAndThreeOtherwise) {
  EXPECT_EQ(LXFeedbackSubmission::slotsForReachabilityStatus(ZKNetworkReachabilityStatusReachableViaWWAN), 1);
  EXPECT_EQ(LXFeedbackSubmission::slotsForReachabilityStatus(ZKNetworkReachabilityStatusReachableViaWiFi), 3);
  // Having no connection is treated like WiFi; only the cellular status narrows the work to one
  // slot.
  EXPECT_EQ(LXFeedbackSubmission::slotsForReachabilityStatus(ZKNetworkReachabilityStatusNotReachable), 3);
}

TEST(LXFeedbackSubmissionTest, NineImagesOnWiFiRunThreeAtATimeAndKeepStripOrderWhateverTheReplyOrder) {
  HeldUploads uploads;
  Outcome outcome;
  LXFeedbackSubmission::uploadAttachments(taggedImages(9), 3, uploads.uploader(), recordInto(outcome));
  uploads.waitForStarted(3);
  // Waiting for three starts proves only a minimum. Draining the main queue gives a fourth upload
  // the chance to begin, so the count after it also checks the upper limit.
  pumpMainUntilIdle();
  EXPECT_EQ(uploads.startedCount(), 3u);
  // The fourth starts only once one of the first three completed.
  uploads.answer(1, idReply(1));
  uploads.waitForStarted(4);
  EXPECT_EQ(uploads.started()[3], 3u);
  // Answer the rest newest first, each time once the next upload has started.
  for (size_t started = 4; started < 9; ++started) {
    uploads.answer(started - 1, idReply(started - 1));
    uploads.waitForStarted(started + 1);
  }
  for (size_t index : {8, 2, 0}) uploads.answer(index, idReply(index));
  ASSERT_TRUE(pumpMainUntil([&] { return outcome.calls > 0; }));
  // Pumping on after the first completion would let a second one arrive, which the check for
  // exactly one call then catches.
  pumpMainUntilIdle();
  EXPECT_EQ(uploads.peak(), 3u);
  // The first three run side by side and may begin in any order; each later
  // one waits for a free slot, so they begin in strip order.
  std::vector<size_t> started = uploads.started();
  std::sort(started.begin(), started.begin() + 3);
  EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(outcome.calls, 1);
  ASSERT_TRUE(outcome.attachments);
  // Replies came in the order 1, 3, 4, 5, 6, 7, 8, 2, 0, yet the list must read 100 to 108. Ids
  // are therefore placed by image position and not by arrival.
  Value expected = Value::array({});
  for (size_t i = 0; i < 9; ++i) expected.append(Value(static_cast<uint64_t>(100 + i)));
  EXPECT_EQ(*outcome.attachments, expected);
}

TEST(LXFeedbackSubmissionTest, CellularUploadsOneAtATime) {
  HeldUploads uploads;
  Outcome outcome;
  LXFeedbackSubmission::uploadAttachments(taggedImages(4), 1, uploads.uploader(), recordInto(outcome));
  for (size_t i = 0; i < 4; ++i) {
    uploads.waitForStarted(i + 1);
    // With one slot, the next upload must not begin until the current one is answered; draining
    // the queue first would expose one that started early.
    pumpMainUntilIdle();
    EXPECT_EQ(uploads.startedCount(), i + 1);
    // String ids are kept as the server gave them.
    uploads.answer(i, Value::dictionary({{"id", "a" + std::to_string(i)}}));
  }
  ASSERT_TRUE(pumpMainUntil([&] { return outcome.calls > 0; }));
  EXPECT_EQ(uploads.peak(), 1u);
  ASSERT_TRUE(outcome.attachments);
  EXPECT_EQ(*outcome.attachments, Value::array({"a0", "a1", "a2", "a3"}));
}

TEST(LXFeedbackSubmissionTest, AFailureSkipsEveryUploadNotYetStartedAndPostsNothing) {
  HeldUploads uploads;
  Outcome outcome;
  LXFeedbackSubmission::uploadAttachments(taggedImages(5), 3, uploads.uploader(), recordInto(outcome));
  uploads.waitForStarted(3);
  // Image 1 fails while 0 and 2 are still held. Draining the queue afterwards lets an upload of 3
  // or 4 show itself if the freed slot were used again.
  uploads.fail(1);
  pumpMainUntilIdle();
  // Images 1 and 3 in flight still finish; their ids go with the list.
  uploads.answer(0, idReply(0));
  uploads.answer(2, idReply(2));
  ASSERT_TRUE(pumpMainUntil([&] { return outcome.calls > 0; }));
  pumpMainUntilIdle();
  std::vector<size_t> started = uploads.started();
  std::sort(started.begin(), started.end());
  // Indices 3 and 4 are absent, and the completion carries no list although two uploads succeeded:
  // a single failure decides the whole submission.
  EXPECT_EQ(started, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.attachments);
}

TEST(LXFeedbackSubmissionTest, RepliesWithoutANumberOrStringIdFailTheUpload) {
  // These cover a missing id, a null id, an id of the wrong type, a reply that is an array and a
  // null reply. Each goes through the success callback, so it is the content of the reply that
  // makes the upload fail.
  for (const Value& reply : {Value::dictionary({}), Value::dictionary({{"id", Value()}}),
                             Value::dictionary({{"id", Value::array({1})}}), Value::array({}), Value()}) {
    SCOPED_TRACE(reply.description());
    HeldUploads uploads;
    Outcome outcome;
    LXFeedbackSubmission::uploadAttachments(taggedImages(1), 3, uploads.uploader(), recordInto(outcome));
    uploads.waitForStarted(1);
    uploads.answer(0, reply);
    ASSERT_TRUE(pumpMainUntil([&] { return outcome.calls > 0; }));
    EXPECT_FALSE(outcome.attachments);
  }
}

TEST(LXFeedbackSubmissionTest, NoImagesCompleteAtOnceWithAnEmptyList) {
  HeldUploads uploads;
  Outcome outcome;
  LXFeedbackSubmission::uploadAttachments({}, 3, uploads.uploader(), recordInto(outcome));
  ASSERT_TRUE(pumpMainUntil([&] { return outcome.calls > 0; }));
  EXPECT_EQ(uploads.startedCount(), 0u);
  // An empty list is a success and differs from the empty optional that reports a failure, so both
  // the optional and its count are checked.
  ASSERT_TRUE(outcome.attachments);
  EXPECT_EQ(outcome.attachments->count(), 0u);
}

TEST(LXFeedbackSubmissionTest, ImagesAreScaledIntoTheUploadBoundButNeverEnlarged) {
  struct Case {
    size_t width, height;
    CGSize expected;
  };
  // 3000x2000 shrinks by 1024/3000, which makes the height 682.67 and the result 683. 8000x2 would
  // give a height of 0.256, yet the result must be 1, so a thin image never loses a dimension
  // entirely.
  for (const Case& c : {Case{3000, 2000, {1024, 683}}, Case{800, 600, {800, 600}}, Case{8000, 2, {1024, 1}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Ref<UIImage> image = imageOfSize(c.width, c.height);
    Ref<UIImage> seen;
    Outcome outcome;
    LXFeedbackSubmission::uploadAttachments(
        {image}, 3,
        [&seen](const Ref<UIImage>& scaled, LXAPITask::Success success, LXAPITask::Failure) {
          seen = scaled;
          // The reply is queued on the main queue instead of being given inside the uploader call,
          // so the uploader returns before its success callback runs.
          DispatchQueue::main()->async([success] { success(nullptr, nullptr, Value::dictionary({{"id", 1}})); });
        },
        recordInto(outcome));
    ASSERT_TRUE(pumpMainUntil([&] { return outcome.calls > 0; }));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->size().width, c.expected.width);
    EXPECT_EQ(seen->size().height, c.expected.height);
    if (c.width <= 1024) {
      // An image already within the bound must arrive as the same object, not as a redrawn copy of
      // equal size.
      EXPECT_EQ(seen, image);
    }
  }
}

TEST(LXFeedbackSubmissionTest, AnImageThatCannotBeScaledFailsTheSubmission) {
  Outcome outcome;
  int calls = 0;
  // The null image is rejected before the uploader is reached, so the uploader only counts its
  // calls and never has to answer.
  LXFeedbackSubmission::uploadAttachments(
      {nullptr}, 3, [&calls](const Ref<UIImage>&, LXAPITask::Success, LXAPITask::Failure) { ++calls; },
      recordInto(outcome));
  ASSERT_TRUE(pumpMainUntil([&] { return outcome.calls > 0; }));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(outcome.attachments);
}
