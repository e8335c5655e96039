/*
 * Checks that text decorations and image attachments come back equal from both a copy and an
 * archive, and that an attachment asks its image manager for the right key and size. Each
 * round-trip test runs the copy and the decoded archive through one loop, so both paths must meet
 * the same expectations.
 */
#include <gtest/gtest.h>

#include "vxkit/VXImageAttachment.h"
#include "vxkit/VXTextDecoration.h"

TEST(VXTextDecorationTest, CopyAndArchiveKeepTheFlags) {
  struct Case {
    bool underline, overline, lineThrough;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
               {true, true, true}};
  // The rows with a single flag set matter most: if copying or archiving swapped two flags, rows
  // where all flags are equal would still pass.
  for (const Case& c : cases) {
    Ref<VXTextDecoration> decoration = VXTextDecoration::textDecoration();
    decoration->setUnderline(c.underline);
    decoration->setOverline(c.overline);
    decoration->setLineThrough(c.lineThrough);
    Ref<VXTextDecoration> copy = decoration->copy();
    EXPECT_NE(copy, decoration);
    Value archive;
    decoration->encodeWithCoder(archive);
    // The archive's key names are pinned here because stored data depends on them. The overline
    // flag is checked only through decoding.
    EXPECT_EQ(archive["underline"], Value(c.underline));
    EXPECT_EQ(archive["lineThrough"], Value(c.lineThrough));
    for (const Ref<VXTextDecoration>& other : {copy, VXTextDecoration::initWithCoder(archive)}) {
      EXPECT_EQ(other->hasUnderline(), c.underline);
      EXPECT_EQ(other->hasOverline(), c.overline);
      EXPECT_EQ(other->hasLineThrough(), c.lineThrough);
    }
  }
}

namespace {

// Notes what it is asked for and answers with the empty alternative, so a test can inspect the
// request without a real image.
class RecordingManager : public VXImageAttachmentManager {
 public:
  VXImageObject imageForKey(const std::string& key, CGSize proposedSize) override {
    keys.push_back(key);
    sizes.push_back(proposedSize);
    return std::monostate{};
  }
  std::vector<std::string> keys;
  std::vector<CGSize> sizes;
};

}  // namespace

TEST(VXImageAttachmentTest, ArchiveAndCopyKeepKeyAndFrame) {
  // The fractions, the negative origin and the very small height would expose an archive that
  // rounds or drops digits of the frame.
  Ref<VXImageAttachment> attachment =
      VXImageAttachment::imageAttachmentWithKey("images/figure 1.png", CGRectMake(10.25, -3, 120.5, 1e-3));
  Value archive;
  attachment->encodeWithCoder(archive);
  EXPECT_EQ(archive["key"], Value("images/figure 1.png"));
  for (const Ref<VXImageAttachment>& other : {attachment->copy(), VXImageAttachment::initWithCoder(archive)}) {
    // Decoding can give null, so this must stop the test before the pointer is used.
    ASSERT_TRUE(other);
    EXPECT_NE(other, attachment);
    EXPECT_EQ(other->key(), attachment->key());
    EXPECT_TRUE(CGRectEqualToRect(other->frame(), attachment->frame()));
  }
  // An archive with a frame but no key is refused.
  EXPECT_FALSE(VXImageAttachment::initWithCoder(Value::dictionary({{"frame", "{{0, 0}, {1, 1}}"}})));
}

TEST(VXImageAttachmentTest, ManagerIsAskedForTheKeyAtTheFrameSize) {
  Ref<VXImageAttachment> attachment = VXImageAttachment::imageAttachmentWithKey("k", CGRectMake(5, 6, 70, 80));
  // Without a manager the answer is the empty alternative, not a crash.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(attachment->imageWithManager(nullptr)));
  RecordingManager manager;
  attachment->imageWithManager(&manager);
  ASSERT_EQ(manager.keys.size(), 1u);
  EXPECT_EQ(manager.keys[0], "k");
  // Only the frame's size is passed on: 70 by 80, with the origin 5, 6 left out.
  EXPECT_EQ(manager.sizes[0].width, 70);
  EXPECT_EQ(manager.sizes[0].height, 80);
}
