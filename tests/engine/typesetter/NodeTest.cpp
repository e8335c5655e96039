/*
 * Checks the node tree (child order, parent links, hit testing, painting) and how a
 * TextualLikeNode lays out its children as a line. RecordingNode reports its draw calls to a
 * DrawLog, and Textual supplies fixed metrics, so no fonts or real text are needed. plain_line_of
 * prepends the children and then calls layout(), which sets the line's height, depth, ascent and
 * insets and each child's y. The y axis points up: depth lies below the baseline and ascent above
 * it.
 */
#include "engine/base/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/base/Bitmap.h"
#include "engine/base/RenderTarget.h"

namespace {

using namespace veltrix;
using layout::Float;
using layout::Frame;
using layout::Node;
using layout::TextualLikeNode;
using utility::IntrusivePtr;
using utility::make_intrusive;

// Records the origins its nodes are drawn at, in drawing order.
struct DrawLog {
  std::vector<std::pair<int, graphics::Point>> draws;
};

// The log is borrowed, so it must outlive any drawing. The override doesn't call Node::draw, so
// children of a recording node would not be painted.
class RecordingNode : public Node {
 public:
  RecordingNode(int id, Frame frame, DrawLog* log) : Node(frame), id_(id), log_(log) {}
  void draw(graphics::RenderTarget&, graphics::Point origin, const graphics::Rect&) override {
    log_->draws.push_back({id_, origin});
  }

 private:
  int id_;
  DrawLog* log_;
};

// A textual child with set metrics and alignment.
class Textual : public TextualLikeNode {
 public:
  // The height isn't derived from depth and ascent; callers pass values that agree, such as 16 = 4
  // + 12. The width is fixed at 10.
  Textual(Float height, Float depth, Float ascent, layout::VerticalAlignment alignment = layout::kVerticalAlignmentBaseline,
          layout::Insets insets = {})
      : TextualLikeNode(Frame{0, 0, 10, height}), alignment_(alignment) {
    this->depth = depth;
    this->ascent = ascent;
    this->insets = insets;
  }
  layout::VerticalAlignment vertical_alignment() const override { return alignment_; }

 private:
  layout::VerticalAlignment alignment_;
};



// Builds a line from children given left to right (prepended right to left,
// as the line builders do).
IntrusivePtr<TextualLikeNode> plain_line_of(const std::vector<IntrusivePtr<Node>>& left_to_right) {
  auto line = make_intrusive<TextualLikeNode>();
  // Each prepend goes in front of the earlier ones, so the rightmost child ends up as child 0.
  // layout() has to follow the last prepend, since the metrics come from the children present at
  // that time.
  for (const auto& child : left_to_right) line->prepend_child(child);
  line->layout();
  return line;
}

TEST(NodeTest, PrependPutsTheLastAddedFirstAndSetsParents) {
  auto parent = make_intrusive<Node>(Frame{0, 0, 10, 10});
  auto a = make_intrusive<Node>(), b = make_intrusive<Node>();
  parent->prepend_child(a);
  parent->prepend_child(b);
  ASSERT_EQ(parent->child_count(), 2u);
  EXPECT_EQ(&parent->child(0), b.get());
  EXPECT_EQ(&parent->child(1), a.get());
  EXPECT_EQ(a->parent(), parent.get());
  // One reference is the local handle and the other the parent's. Removal drops the parent's and
  // clears the link, so a child kept alive elsewhere doesn't point at a parent that may be gone.
  EXPECT_EQ(a->reference_count(), 2u);
  parent->remove_all_children();
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(a->reference_count(), 1u);
  EXPECT_EQ(std::string(parent->type_name()), "Node");
  // This compares the pointers, not the characters: both nodes return the same string.
  EXPECT_EQ(parent->type_name(), a->type_name());
}

// The children cover 10 to 30 and 20 to 40 on both axes, so 25 lies in both and goes to the one
// prepended last. A NaN fails every comparison, so a check that merely looked for reasons to
// reject a point would let it in.
TEST(NodeTest, HitTestCountsEdgesAsInsideAndAsksTheFirstChildFirst) {
  auto parent = make_intrusive<Node>(Frame{0, 0, 100, 50});
  auto under = make_intrusive<Node>(Frame{10, 10, 20, 20});
  auto over = make_intrusive<Node>(Frame{20, 20, 20, 20});
  parent->prepend_child(under);
  parent->prepend_child(over);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    graphics::Point point;
    Node* expected;
  } cases[] = {
      {{100, 50}, parent.get()},       // the top-right corner is inside
      {{-0.0001, 5}, nullptr},         // just left of the node
      {{nan, 5}, nullptr},             // not a number
      {{5, 5}, parent.get()},          // every child misses
      {{15, 15}, under.get()},         // only the lower child
      {{25, 25}, over.get()},          // both: the first child wins
      {{40, 40}, over.get()},          // the first child's top-right corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parent->hit_test(c.point), c.expected) << c.point.x << "," << c.point.y;
  }
}

// The ids follow child order, 1 being the first child. It is painted last and so ends on top,
// which matches hit testing, where the first child wins. Origins add up: 5 + 30 = 35 and 7 + 3 =
// 10 for id 3.
TEST(NodeTest, DrawPaintsChildrenLastToFirstAtTheirOrigins) {
  DrawLog log;
  auto parent = make_intrusive<Node>(Frame{0, 0, 100, 100});
  parent->prepend_child(make_intrusive<RecordingNode>(3, Frame{30, 3, 1, 1}, &log));
  parent->prepend_child(make_intrusive<RecordingNode>(2, Frame{20, 2, 1, 1}, &log));
  parent->prepend_child(make_intrusive<RecordingNode>(1, Frame{10, 1, 1, 1}, &log));
  auto bitmap = graphics::MemoryBitmap::create(1, 1, 1, VTBitmapFormatAlpha, false, true);
  graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmap));
  // The empty rectangle keeps no child from being drawn. The bitmap merely serves as a target, as
  // the recording nodes paint nothing.
  parent->draw(target, {5, 7}, {});
  ASSERT_EQ(log.draws.size(), 3u);
  EXPECT_EQ(log.draws[0].first, 3);
  EXPECT_EQ(log.draws[0].second, (graphics::Point{35, 10}));
  EXPECT_EQ(log.draws[2].first, 1);
  EXPECT_EQ(log.draws[2].second, (graphics::Point{15, 8}));
}

TEST(TextualLikeNodeTest, EmptyLineHasNoMetrics) {
  auto line = plain_line_of({});
  EXPECT_EQ(line->frame.h, 0);
  EXPECT_EQ(line->depth, 0);
  EXPECT_EQ(line->ascent, 0);
  EXPECT_EQ(line->insets, layout::Insets{});
  EXPECT_STREQ(line->type_name(), "TextualLikeNode");
}

// A plain node has no depth, so its whole height of 30 counts as ascent. With the text's depth of
// 4 the line is 34 high; the image stands on the baseline at y = 4 and the text reaches down to 0.
TEST(TextualLikeNodeTest, ImageAndTextShareTheBaseline) {
  auto image = make_intrusive<Node>(Frame{0, 0, 30, 30});
  auto text = make_intrusive<Textual>(16, 4, 12);
  auto line = plain_line_of({image, text});
  EXPECT_EQ(line->depth, 4);
  EXPECT_EQ(line->ascent, 30);
  EXPECT_EQ(line->frame.h, 34);
  EXPECT_EQ(image->frame.y, 4);
  EXPECT_EQ(text->frame.y, 0);
  EXPECT_EQ(line->insets.bottom, 0);
  EXPECT_EQ(line->insets.top, 0);
}

TEST(TextualLikeNodeTest, MiddleAlignmentRoundsHalvesAwayFromZero) {
  // T = 20; the middle child's text region is 15 high: (20 - 15) / 2 = 2.5 -> 3.
  auto text = make_intrusive<Textual>(20, 5, 15);
  auto middle = make_intrusive<Textual>(15, 0, 15, layout::kVerticalAlignmentMiddle);
  auto line = plain_line_of({text, middle});
  // Baseline alignment would have put this child at 5, the line's depth less its own 0. At 3 it
  // ends at 18, within the 20 of the text, so the line doesn't grow.
  EXPECT_EQ(middle->frame.y, 3);
  EXPECT_EQ(line->frame.h, 20);
}

TEST(TextualLikeNodeTest, HeightIsRoundedUp) {
  auto text = make_intrusive<Textual>(20.2, 4.1, 16.1);
  auto line = plain_line_of({text});
  EXPECT_EQ(line->frame.h, 21);
  // The 0.8 gained by rounding up goes into the top inset.
  EXPECT_NEAR(line->insets.top, 21 - 20.2, 1e-9);
}

TEST(TextualLikeNodeTest, ChildrenBelowZeroRaiseTheLineBeforeTheBottomInset) {
  // A top-aligned child taller than the line's text lands at y = -3.
  auto text = make_intrusive<Textual>(10, 2, 8, layout::kVerticalAlignmentBaseline, layout::Insets{0, 0, 1, 0});
  auto tall = make_intrusive<Textual>(13, 0, 13, layout::kVerticalAlignmentTop);
  // The text's depth and ascent make 10, so the top-aligned child starts at 10 - 13 = -3, while
  // the text's bottom inset puts it at -1. Raising both by 3 gives 0 and 2, and the text proper
  // then begins at 2 + 1 = 3, the line's bottom inset.
  auto line = plain_line_of({text, tall});
  EXPECT_EQ(tall->frame.y, 0);
  EXPECT_EQ(text->frame.y, 2);  // -1 raised by 3
  EXPECT_EQ(line->insets.bottom, 3);
  EXPECT_EQ(line->frame.h, 13);
}

TEST(TextualLikeNodeTest, SideInsetsComeFromTextualEndsOnly) {
  auto image = make_intrusive<Node>(Frame{0, 0, 10, 10});
  auto text = make_intrusive<Textual>(10, 2, 8, layout::kVerticalAlignmentBaseline, layout::Insets{0, 6, 0, 5});
  auto line = plain_line_of({image, text});
  EXPECT_EQ(line->insets.left, 0);  // the leftmost child is an image
  EXPECT_EQ(line->insets.right, 6);
  // The same two nodes now join a second line, so the first line's values are checked before this.
  auto second = plain_line_of({text, image});
  EXPECT_EQ(second->insets.left, 5);
  EXPECT_EQ(second->insets.right, 0);
}

TEST(NodeTest, AHundredThousandChildrenArePrependedInLinearTime) {
  auto line = make_intrusive<TextualLikeNode>();
  // Shifting all earlier children on each prepend would cost about five billion moves here. No
  // time is measured; a slow prepend would show in how long the test runs.
  for (int i = 0; i < 100000; ++i) line->prepend_child(make_intrusive<Textual>(16, 4, 12));
  line->layout();
  // The width is set by hand so that x = 5 lies inside the line.
  line->frame.w = 10;
  EXPECT_EQ(line->frame.h, 16);
  EXPECT_NE(line->hit_test({5, 5}), nullptr);
}

}  // namespace
