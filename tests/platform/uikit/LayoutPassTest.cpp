/*
 * Checks the constraint solver by building small view trees, running layoutIfNeeded() and
 * comparing the frames it sets. The helpers make(), size() and visual() activate what they build
 * at once, so a view has to be in its tree before a format with "|" names it, and the order of the
 * calls can matter when required constraints conflict. The first tests solve a tree once; later
 * ones change constants, priorities, sizes or tree membership and lay out again. The last one
 * takes two equal trees through the same random changes to compare an incremental solve with a
 * fresh one.
 */
#include "platform/uikit/LayoutPass.h"

#include <cmath>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ViewRow.h"

namespace {

// A view with a fixed intrinsic size.
class SizedView : public UIView {
 public:
  // With translation switched off, the frame does not turn into constraints, and the intrinsic
  // size is free to decide what the other constraints leave open.
  explicit SizedView(CGSize size) : size_(size) { setTranslatesAutoresizingMaskIntoConstraints(false); }
  CGSize intrinsicContentSize() const override { return size_; }
  // The size is stored before the invalidation, so whoever asks again gets the new value. Without
  // the invalidation, a tree that is already solved would have no sign of the change.
  void setSize(CGSize size) {
    size_ = size;
    invalidateIntrinsicContentSize();
  }

 private:
  CGSize size_;
};

// Wraps 100 points of text per line of 20: its height follows its width.
class WrappingView : public UIView {
 public:
  WrappingView() { setTranslatesAutoresizingMaskIntoConstraints(false); }
  // Only the height is intrinsic, and it is the one last measured; the width has to come from
  // constraints.
  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, height_}; }
  // Takes the solved width and reports whether the height changed, in which case the layout has to
  // be solved once more. Returning false for an unchanged height is what ends the repetition. At a
  // width of 100 the text needs ceil(300 / 100) = 3 lines, so the height is 60.
  bool remeasureAtSolvedWidth(double width) override {
    // The floor of 1 keeps a zero or negative width from giving an infinite or negative number of
    // lines; 300 is the most there can be.
    double lines = std::ceil(300 / std::max(width, 1.0));
    double height = lines * 20;
    if (height == height_) return false;
    height_ = height;
    ++remeasured;
    return true;
  }
  // The two offsets add up to one line of 20, so for a single line the first and last baselines
  // coincide. With more lines they lie apart.
  double firstBaselineOffsetFromTop() const override { return 15; }
  double lastBaselineOffsetFromBottom() const override { return 5; }
  int remeasured = 0;

 private:
  // One line's height, used until a width has been solved.
  double height_ = 20;
};

// With translation on, the starting frame would become constraints itself and compete with the
// ones under test.
Ref<UIView> constrained(CGRect frame = CGRectZero) {
  auto v = UIView::create(frame);
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  return v;
}

Ref<NSLayoutConstraint> make(LayoutItem a, NSLayoutAttribute a1, NSLayoutRelation r, LayoutItem b,
                             NSLayoutAttribute a2, double m = 1, double c = 0, double priority = 1000) {
  auto made = NSLayoutConstraint::constraintWithItem(a, a1, r, b, a2, m, c);
  // An attribute pair that cannot be combined yields no constraint; callers then get null and
  // nothing is activated.
  if (!made) return nullptr;
  // Set before activation, so the constraint never takes part in a tree at the default priority.
  made->setPriority(priority);
  made->setActive(true);
  return made;
}

// With no second item, the constant alone is the value compared with, so this fixes or limits a
// width or height.
Ref<NSLayoutConstraint> size(LayoutItem a, NSLayoutAttribute attribute, double value, double priority = 1000,
                             NSLayoutRelation r = NSLayoutRelationEqual) {
  return make(a, attribute, r, nullptr, NSLayoutAttributeNotAnAttribute, 1, value, priority);
}

// The constraints are not handed back. A test that wants to change one later makes it with make()
// or size() instead.
void visual(const std::string& format, const NSLayoutConstraint::Views& views, uint64_t options = 0,
            const NSLayoutConstraint::Metrics& metrics = {}) {
  NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views));
}

class LayoutPassTest : public ::testing::Test {
 protected:
  // Declared ahead of root_, so the profile is in force before the first view is created and lasts
  // until root_ is gone.
  ScopedDeviceProfile phone_{"iphone-4.7"};
  Ref<UIView> root_ = UIView::create(CGRectMake(0, 0, 375, 667));
};

TEST_F(LayoutPassTest, SolvesCentringEqualWidthsAndPriorities) {
  struct Case {
    const char* what;
    std::function<void(UIView& root, UIView& a, UIView& b)> build;
    CGRect a, b;
  } cases[] = {
      {"a fixed-size view centred in its superview",
       [](UIView& root, UIView& a, UIView&) {
         // Centring in 375 by 667 gives x = (375 - 100) / 2 = 137.5 and y = (667 - 50) / 2 =
         // 308.5.
         make(a.selfAs<UIView>(), NSLayoutAttributeCenterX, NSLayoutRelationEqual, root.selfAs<UIView>(), NSLayoutAttributeCenterX);
         make(a.selfAs<UIView>(), NSLayoutAttributeCenterY, NSLayoutRelationEqual, root.selfAs<UIView>(), NSLayoutAttributeCenterY);
         size(a.selfAs<UIView>(), NSLayoutAttributeWidth, 100);
         size(a.selfAs<UIView>(), NSLayoutAttributeHeight, 50);
       },
       CGRectMake(137.5, 308.5, 100, 50), CGRectZero},
      {"two views of equal width filling the row with a gap",
       [](UIView&, UIView& a, UIView& b) {
         // The margins and the gap take 10 + 15 + 10 = 35 of 375, and the remaining 340 is halved:
         // 170 each, with b starting at 10 + 170 + 15 = 195.
         visual("H:|-10-[a]-15-[b(==a)]-10-|", {{"a", a.selfAs<UIView>()}, {"b", b.selfAs<UIView>()}});
         visual("V:|[a(40)]", {{"a", a.selfAs<UIView>()}});
         visual("V:|[b(40)]", {{"b", b.selfAs<UIView>()}});
       },
       CGRectMake(10, 0, 170, 40), CGRectMake(195, 0, 170, 40)},
      {"a width at 0.3 of the superview, the other taking the rest",
       [](UIView& root, UIView& a, UIView& b) {
         // The first view gets 0.3 * 375 = 112.5, and the chain of edges leaves 262.5 for the
         // other.
         make(a.selfAs<UIView>(), NSLayoutAttributeWidth, NSLayoutRelationEqual, root.selfAs<UIView>(), NSLayoutAttributeWidth, 0.3);
         visual("H:|[a][b]|", {{"a", a.selfAs<UIView>()}, {"b", b.selfAs<UIView>()}});
         visual("V:|[a]|", {{"a", a.selfAs<UIView>()}});
         visual("V:|[b]|", {{"b", b.selfAs<UIView>()}});
       },
       CGRectMake(0, 0, 112.5, 667), CGRectMake(112.5, 0, 262.5, 667)},
      {"the higher priority wins however many lower ones pull",
       [](UIView&, UIView& a, UIView&) {
         visual("H:|[a]", {{"a", a.selfAs<UIView>()}});
         visual("V:|[a(10)]", {{"a", a.selfAs<UIView>()}});
         size(a.selfAs<UIView>(), NSLayoutAttributeWidth, 200, 751);
         // Priorities are compared level by level, not added up: fifty wishes at 750 still lose to
         // one at 751.
         for (int i = 0; i < 50; ++i) size(a.selfAs<UIView>(), NSLayoutAttributeWidth, 50, 750);
       },
       CGRectMake(0, 0, 200, 10), CGRectZero},
      {"an inequality holds a required minimum against a wish",
       [](UIView&, UIView& a, UIView&) {
         visual("H:|-(>=30)-[a(>=100)]", {{"a", a.selfAs<UIView>()}});
         visual("V:|[a(10)]", {{"a", a.selfAs<UIView>()}});
         // Both wishes are pulled below a required limit, so each ends exactly on it: the width at
         // 100 instead of 20, and the left edge at 30 instead of 0.
         size(a.selfAs<UIView>(), NSLayoutAttributeWidth, 20, 500);
         make(a.selfAs<UIView>(), NSLayoutAttributeLeft, NSLayoutRelationEqual, nullptr, NSLayoutAttributeNotAnAttribute, 1, 0, 400);
       },
       CGRectMake(30, 0, 100, 10), CGRectZero},
  };
  for (const Case& c : cases) {
    // Each case starts with a tree of its own, so no constraint carries over. Where a case leaves
    // b unconstrained, its frame stays zero.
    auto root = UIView::create(CGRectMake(0, 0, 375, 667));
    auto a = constrained(), b = constrained();
    root->addSubview(a);
    root->addSubview(b);
    c.build(*root, *a, *b);
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame(), c.a) << c.what << ": " << NSStringFromCGRect(a->frame());
    EXPECT_EQ(b->frame(), c.b) << c.what << ": " << NSStringFromCGRect(b->frame());
  }
}

// Both views want 100 points. In a row of 300 the spare 100 goes to the view that hugs less, and
// in a row of 150 the missing 50 is taken from the one that resists less. The exact fit shows that
// equal priorities do no harm when nothing has to give.
TEST_F(LayoutPassTest, HuggingAndCompressionResistanceDecideBetweenIntrinsicSizes) {
  struct Case {
    const char* what;
    double rowWidth;
    double aHug, bHug, aResist, bResist;
    double aWidth, bWidth;
  } cases[] = {
      {"room to spare: the lower hugging one grows", 300, 250, 251, 750, 750, 200, 100},
      {"room to spare: hugging swapped", 300, 251, 250, 750, 750, 100, 200},
      {"too little room: the lower resistance one shrinks", 150, 250, 250, 749, 750, 50, 100},
      {"too little room: resistance swapped", 150, 250, 250, 750, 749, 100, 50},
      {"exact fit: both keep their size", 200, 250, 250, 750, 750, 100, 100},
  };
  for (const Case& c : cases) {
    auto row = UIView::create(CGRectMake(0, 0, c.rowWidth, 40));
    auto a = std::make_shared<SizedView>(CGSize{100, 20});
    auto b = std::make_shared<SizedView>(CGSize{100, 20});
    row->addSubview(a);
    row->addSubview(b);
    a->setContentHuggingPriority(c.aHug, UILayoutConstraintAxisHorizontal);
    b->setContentHuggingPriority(c.bHug, UILayoutConstraintAxisHorizontal);
    a->setContentCompressionResistancePriority(c.aResist, UILayoutConstraintAxisHorizontal);
    b->setContentCompressionResistancePriority(c.bResist, UILayoutConstraintAxisHorizontal);
    // Aligning the tops ties b to a vertically, so the next format only has to pin a.
    visual("H:|[a][b]|", {{"a", a}, {"b", b}}, NSLayoutFormatAlignAllTop);
    visual("V:|[a]", {{"a", a}});
    row->layoutIfNeeded();
    EXPECT_EQ(a->frame().size.width, c.aWidth) << c.what;
    EXPECT_EQ(b->frame().size.width, c.bWidth) << c.what;
    EXPECT_EQ(a->frame().size.height, 20) << c.what << ": the intrinsic height holds";
  }
}

TEST_F(LayoutPassTest, IntrinsicSizeChangesAreSolvedAgain) {
  auto a = std::make_shared<SizedView>(CGSize{80, 20});
  root_->addSubview(a);
  // The edges may not pass the superview's but need not touch them, which leaves the centring and
  // the intrinsic width to place the view: (375 - 80) / 2 = 147.5.
  visual("H:|-(>=0)-[a]-(>=0)-|", {{"a", a}});
  make(a, NSLayoutAttributeCenterX, NSLayoutRelationEqual, root_, NSLayoutAttributeCenterX);
  visual("V:|-10-[a]", {{"a", a}});
  root_->layoutIfNeeded();
  EXPECT_EQ(a->frame(), CGRectMake(147.5, 10, 80, 20));
  // A width of 500 cannot fit into 375. Keeping the view inside is required and resisting
  // compression is not, so it is cut to the full width of the root.
  a->setSize({500, 30});
  root_->layoutIfNeeded();
  EXPECT_EQ(a->frame(), CGRectMake(0, 10, 375, 30)) << "the required edges hold, compression gives way";
}

// A table sizes its cells by frame, after their content may have been solved
// at the default size: what hangs on the content's edges follows.
TEST_F(LayoutPassTest, AFrameSetFromOutsideIsSolvedAgain) {
  auto cell = UIView::create(CGRectMake(0, 0, 320, 44));
  root_->addSubview(cell);
  auto content = UIView::create(cell->bounds());
  // The content view has no constraints of its own: its mask makes it follow the cell, and the
  // line in turn hangs on the content's bottom edge.
  content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  cell->addSubview(content);
  auto line = constrained();
  content->addSubview(line);
  visual("H:|[line]|", {{"line", line}});
  visual("V:[line(1)]|", {{"line", line}});
  root_->layoutIfNeeded();
  EXPECT_EQ(line->frame(), CGRectMake(0, 43, 320, 1));
  // The new frame has to pass through the mask first and then into the solve: the content becomes
  // 375 by 56, and the line moves to 56 - 1 = 55.
  cell->setFrame(CGRectMake(0, 112, 375, 56));
  root_->layoutIfNeeded();
  EXPECT_EQ(line->frame(), CGRectMake(0, 55, 375, 1));
}

// The container grows from 140 by 130 to 240 by 230, so each axis has 100 points to hand out. The
// child's flexible parts share them in proportion to their old sizes: margins of 20 and 20 gain 50
// each, which moves x from 20 to 70, and a height of 50 over a bottom margin of 50 becomes 100.
TEST_F(LayoutPassTest, AutoresizingMasksTranslateIntoConstraints) {
  struct Case {
    const char* what;
    uint64_t mask;
    CGRect expected;
  } cases[] = {
      {"no mask: stays put", UIViewAutoresizingNone, CGRectMake(20, 30, 100, 50)},
      {"flexible width: keeps both margins", UIViewAutoresizingFlexibleWidth, CGRectMake(20, 30, 200, 50)},
      {"flexible left margin: sticks to the right", UIViewAutoresizingFlexibleLeftMargin, CGRectMake(120, 30, 100, 50)},
      {"flexible left and right: the margins share the growth", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
       CGRectMake(70, 30, 100, 50)},
      {"flexible height and bottom margin: shared by size", UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin,
       CGRectMake(20, 30, 100, 100)},
  };
  for (const Case& c : cases) {
    // The container's size comes from constraints; the child only has its mask.
    auto root = UIView::create(CGRectMake(0, 0, 400, 400));
    auto container = UIView::create(CGRectMake(0, 0, 140, 130));
    root->addSubview(container);
    auto child = UIView::create(CGRectMake(20, 30, 100, 50));
    child->setAutoresizingMask(c.mask);
    // The child joins while the container still has its old size, which is what its margins are
    // measured against: 20 on the right and 50 at the bottom.
    container->addSubview(child);
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    visual("H:|[container(240)]", {{"container", container}});
    visual("V:|[container(230)]", {{"container", container}});
    // A constraint naming the child puts it in the solve without fixing it.
    size(child, NSLayoutAttributeWidth, 1, 1);
    root->layoutIfNeeded();
    EXPECT_EQ(child->frame(), c.expected) << c.what << ": " << NSStringFromCGRect(child->frame());
  }
}

TEST_F(LayoutPassTest, ConflictingRequiredConstraintsBreakContentSizeFirst) {
  // Pinned sides and a required intrinsic width that cannot fit: the pins hold.
  auto row = UIView::create(CGRectMake(0, 0, 200, 40));
  auto label = std::make_shared<SizedView>(CGSize{300, 20});
  // Raised to 1000, the resistance is as binding as the pins, so the two cannot both hold: 300
  // points are wanted and 200 - 10 - 10 = 180 are there.
  label->setContentCompressionResistancePriority(1000, UILayoutConstraintAxisHorizontal);
  row->addSubview(label);
  visual("H:|-10-[label]-10-|", {{"label", label}});
  visual("V:|[label]", {{"label", label}});
  // Broken constraints are reported on stderr. Each capture has to be closed by its matching Get
  // call before the next one starts.
  testing::internal::CaptureStderr();
  row->layoutIfNeeded();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(label->frame(), CGRectMake(10, 0, 180, 20));
  EXPECT_NE(log.find("unable to satisfy the compression resistance constraint"), std::string::npos) << log;

  // Two explicit required widths: the later one gives way, the solve goes on.
  auto a = constrained();
  row->addSubview(a);
  // The order of these two calls decides the result: the width activated first stays, and the
  // later one is broken and named in the log.
  size(a, NSLayoutAttributeWidth, 50);
  size(a, NSLayoutAttributeWidth, 70);
  visual("V:|[a(10)]", {{"a", a}});
  testing::internal::CaptureStderr();
  row->layoutIfNeeded();
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(a->frame().size.width, 50);
  EXPECT_NE(log.find("UIView.Width == 70"), std::string::npos) << log;
}

TEST_F(LayoutPassTest, LiveConstantsPrioritiesAndActivityReachTheNextPass) {
  auto a = constrained();
  root_->addSubview(a);
  auto left = make(a, NSLayoutAttributeLeft, NSLayoutRelationEqual, root_, NSLayoutAttributeLeft, 1, 10);
  visual("V:|[a(20)]", {{"a", a}});
  // Both widths are optional, so the one with the higher priority wins and the other is simply not
  // met.
  auto wide = size(a, NSLayoutAttributeWidth, 100, 500);
  auto narrow = size(a, NSLayoutAttributeWidth, 40, 400);
  root_->layoutIfNeeded();
  EXPECT_EQ(a->frame(), CGRectMake(10, 0, 100, 20));
  left->setConstant(25);
  // Now 600 beats 500, so the width drops to 40, although neither of the two constants was
  // touched.
  narrow->setPriority(600);
  root_->layoutIfNeeded();
  EXPECT_EQ(a->frame(), CGRectMake(25, 0, 40, 20));
  // With the winner gone, the wish for 100 takes effect again. Losing had not deactivated it.
  narrow->setActive(false);
  root_->layoutIfNeeded();
  EXPECT_EQ(a->frame().size.width, 100);
  EXPECT_TRUE(wide->isActive());
}

TEST_F(LayoutPassTest, FramesSnapToThePixelsOfTheScreen) {
  // Three equal columns of 375 / 3 = 125 and a third-point offset at 2x.
  auto a = constrained(), b = constrained(), c = constrained();
  for (auto& v : {a, b, c}) root_->addSubview(v);
  // The columns share 375 - 0.3333 - 10.25, about 364.417 points, so each is roughly 121.472 wide
  // and none of the inner edges falls on a pixel by itself.
  visual("H:|-(0.3333)-[a][b(==a)][c(==a)]-(10.25)-|", {{"a", a}, {"b", b}, {"c", c}}, NSLayoutFormatAlignAllTop);
  visual("V:|-(0.26)-[a(10.3)]", {{"a", a}});
  visual("V:[b(==a)]", {{"a", a}, {"b", b}});
  visual("V:[c(==a)]", {{"a", a}, {"c", c}});
  root_->layoutIfNeeded();
  for (auto& v : {a, b, c}) {
    CGRect f = v->frame();
    // At two pixels per point an edge lies on a pixel exactly when twice its value is a whole
    // number.
    for (double edge : {f.origin.x, f.origin.y, CGRectGetMaxX(f), CGRectGetMaxY(f)}) {
      EXPECT_EQ(edge * 2, std::round(edge * 2)) << NSStringFromCGRect(f);
    }
  }
  EXPECT_EQ(a->frame().origin.x, 0.5);
  EXPECT_EQ(CGRectGetMaxX(a->frame()), b->frame().origin.x) << "neighbours share their snapped edge";
  EXPECT_EQ(CGRectGetMaxX(c->frame()), 365) << "364.75 rounds to the nearer pixel edge";
  EXPECT_EQ(a->frame().origin.y, 0.5);
  // Edges are snapped, not sizes. The top goes from 0.26 to 0.5 and the bottom from 10.56 to 10.5,
  // which leaves 10.0; rounding the height of 10.3 alone would have given 10.5.
  EXPECT_EQ(a->frame().size.height, 10.0);
}

TEST_F(LayoutPassTest, LabelsOfManyLinesWrapAtTheWidthTheyAreGiven) {
  auto label = UILabel::create();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Zero means no limit on the number of lines, so the height depends on the width alone.
  label->setNumberOfLines(0);
  label->setText("A label without a preferred width wraps where the layout puts its edges, and what stands below it "
                 "moves down by the lines it gained.");
  auto below = constrained();
  root_->addSubview(label);
  root_->addSubview(below);
  visual("H:|-20-[label]-20-|", {{"label", label}});
  visual("V:|[label]-5-[below(10)]", {{"label", label}, {"below", below}});
  visual("H:|[below(10)]", {{"below", below}});
  // The narrow width comes between two wide ones, so the label has to grow and then shrink again.
  // A height left over from the 200-point pass would fail in the third round.
  for (double width : {375.0, 200.0, 375.0}) {
    root_->setFrame(CGRectMake(0, 0, width, 667));
    root_->layoutIfNeeded();
    // The expected height comes from the label's own measurement at the width between the 20-point
    // margins, so the test needs no knowledge of the font.
    const double wrapped = label->sizeThatFits({width - 40, INFINITY}).height;
    EXPECT_DOUBLE_EQ(label->frame().size.width, width - 40);
    EXPECT_DOUBLE_EQ(label->frame().size.height, wrapped) << width;
    EXPECT_DOUBLE_EQ(below->frame().origin.y, wrapped + 5);
  }
  EXPECT_GT(label->frame().size.height, label->font()->lineHeight() * 1.5) << "the text takes two lines at 335 points";
}

TEST_F(LayoutPassTest, WrappingViewsAreMeasuredAgainAtTheirSolvedWidth) {
  auto text = std::make_shared<WrappingView>();
  auto below = constrained();
  root_->addSubview(text);
  root_->addSubview(below);
  // Kept in a variable because its constant is changed below.
  auto width = size(text, NSLayoutAttributeWidth, 100);
  visual("H:|[text]", {{"text", text}});
  visual("V:|[text]-5-[below(10)]", {{"text", text}, {"below", below}});
  visual("H:|[below(10)]", {{"below", below}});
  root_->layoutIfNeeded();
  EXPECT_EQ(text->frame().size.height, 60) << "three lines at 100 points";
  EXPECT_EQ(below->frame().origin.y, 65);
  // At 300 points the text fits on one line: the height has to come back down from 60 to 20, and
  // the view below has to follow from 65 to 25.
  width->setConstant(300);
  root_->layoutIfNeeded();
  EXPECT_EQ(text->frame().size.height, 20);
  EXPECT_EQ(below->frame().origin.y, 25);
}

TEST_F(LayoutPassTest, BaselinesFollowTheViewsHooks) {
  auto text = std::make_shared<WrappingView>();
  auto other = std::make_shared<WrappingView>();
  auto plain = constrained();
  // The views have different types, so the list needs its element type spelled out.
  for (auto& v : std::vector<Ref<UIView>>{text, other, plain}) root_->addSubview(v);
  visual("H:|[text(300)]-[other(300)]", {{"text", text}, {"other", other}});
  visual("V:|-100-[text]", {{"text", text}});
  visual("H:|[plain(10)]", {{"plain", plain}});
  size(plain, NSLayoutAttributeHeight, 10);
  // At 300 points the text is one line of 20, with its last baseline at 100 + 20 - 5 = 115. The
  // other view's first baseline is 15 below its top, which puts that top at 100.
  make(other, NSLayoutAttributeFirstBaseline, NSLayoutRelationEqual, text, NSLayoutAttributeLastBaseline);
  make(plain, NSLayoutAttributeLastBaseline, NSLayoutRelationEqual, text, NSLayoutAttributeFirstBaseline);
  root_->layoutIfNeeded();
  EXPECT_EQ(other->frame().origin.y, 100 + 20 - 5 - 15);
  EXPECT_EQ(CGRectGetMaxY(plain->frame()), 115) << "a plain view's baseline is its bottom";
}

TEST_F(LayoutPassTest, SystemLayoutSizeFittingSize) {
  // A cell: a label of 120 x 20 with 8 around it and a 30-high button below.
  auto cell = UIView::create(CGRectMake(0, 0, 10, 10));
  auto label = std::make_shared<SizedView>(CGSize{120, 20});
  auto button = constrained();
  cell->addSubview(label);
  cell->addSubview(button);
  visual("H:|-8-[label]-8-|", {{"label", label}});
  visual("H:|-8-[button(>=60)]-(>=8)-|", {{"button", button}});
  visual("V:|-8-[label]-4-[button(30)]-8-|", {{"label", label}, {"button", button}});
  // The label decides the width, 8 + 120 + 8 = 136, as the button needs no more than 8 + 60 + 8.
  // The height is 8 + 20 + 4 + 30 + 8 = 70.
  EXPECT_EQ(cell->systemLayoutSizeFittingSize({0, 0}), (CGSize{136, 70}));
  EXPECT_EQ(cell->systemLayoutSizeFittingSize({1000, 1000}), (CGSize{136, 70})) << "the label hugs at 250 > 50";
  // The two priorities belong to the width and the height. At 1000 the width must be 300, while at
  // 50 the target height of 0 yields to the content.
  EXPECT_EQ(cell->systemLayoutSizeFittingSize({300, 0}, 1000, 50), (CGSize{300, 70}));
  EXPECT_EQ(cell->frame(), CGRectMake(0, 0, 10, 10)) << "measuring moves nothing";
  // A view without constraints answers its intrinsic size.
  auto lone = std::make_shared<SizedView>(CGSize{33, 11});
  EXPECT_EQ(lone->systemLayoutSizeFittingSize({0, 0}), (CGSize{33, 11}));
  // A wrapping view is measured at the width it gets.
  auto wrapper = UIView::create();
  auto text = std::make_shared<WrappingView>();
  wrapper->addSubview(text);
  visual("H:|[text]|", {{"text", text}});
  visual("V:|[text]|", {{"text", text}});
  // At 150 points the text takes ceil(300 / 150) = 2 lines, so the answer has to come from a
  // second solve after the first has found the width.
  EXPECT_EQ(wrapper->systemLayoutSizeFittingSize({150, 0}, 1000, 50), (CGSize{150, 40}));
}

TEST_F(LayoutPassTest, UpdateConstraintsRunsSubviewsFirstBeforeTheSolve) {
  std::vector<std::string> journal;
  class Updating : public UIView {
   public:
    // The journal is the test's own vector, held by plain pointer, so it has to outlive each pass
    // that may call updateConstraints().
    Updating(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal) {}
    void updateConstraints() override {
      journal_->push_back(name_);
      // The flag keeps a second request from adding the same constraints twice, and the superview
      // has to exist because the formats refer to it with "|".
      if (!added_ && superview()) {
        added_ = true;
        setTranslatesAutoresizingMaskIntoConstraints(false);
        visual("H:|-7-[me(20)]", {{"me", selfAs<UIView>()}});
        visual("V:|-7-[me(20)]", {{"me", selfAs<UIView>()}});
      }
      UIView::updateConstraints();
    }
    std::string name_;
    std::vector<std::string>* journal_;
    bool added_ = false;
  };
  auto parent = std::make_shared<Updating>("parent", &journal);
  auto child = std::make_shared<Updating>("child", &journal);
  root_->addSubview(parent);
  parent->addSubview(child);
  root_->layoutIfNeeded();
  // Children come first, so a parent can rely on its subviews' constraints being in place when its
  // own turn comes.
  EXPECT_EQ(journal, (std::vector<std::string>{"child", "parent"}));
  EXPECT_EQ(child->frame(), CGRectMake(7, 7, 20, 20));
  root_->layoutIfNeeded();
  EXPECT_EQ(journal.size(), 2u) << "nothing asked again";
  // Only the child was marked, so the child's name must be the last entry; the parent is not asked
  // after it.
  child->setNeedsUpdateConstraints();
  root_->layoutIfNeeded();
  EXPECT_EQ(journal.back(), "child");
}

TEST_F(LayoutPassTest, LayoutGuidesTakePartLikeViews) {
  auto guide = UILayoutGuide::create();
  root_->addLayoutGuide(guide);
  EXPECT_EQ(guide->owningView(), root_);
  auto a = constrained(), b = constrained();
  root_->addSubview(a);
  root_->addSubview(b);
  // A spacer guide between two fixed views, centred in the row.
  visual("H:|-(>=0)-[a(50)]", {{"a", a}});
  // The guide links the two views: a's right edge, 25 points of guide, then b's left edge.
  // Centring the guide puts it at (375 - 25) / 2 = 175, so a starts at 175 - 50 = 125 and b at 175
  // + 25 = 200.
  make(guide, NSLayoutAttributeLeft, NSLayoutRelationEqual, a, NSLayoutAttributeRight);
  make(b, NSLayoutAttributeLeft, NSLayoutRelationEqual, guide, NSLayoutAttributeRight);
  size(guide, NSLayoutAttributeWidth, 25);
  size(b, NSLayoutAttributeWidth, 50);
  make(guide, NSLayoutAttributeCenterX, NSLayoutRelationEqual, root_, NSLayoutAttributeCenterX);
  visual("V:|-10-[a(30)]", {{"a", a}});
  visual("V:|-10-[b(30)]", {{"b", b}});
  visual("V:|[guide(5)]", {{"guide", guide}});
  root_->layoutIfNeeded();
  EXPECT_EQ(guide->layoutFrame(), CGRectMake(175, 0, 25, 5));
  EXPECT_EQ(a->frame().origin.x, 125);
  EXPECT_EQ(b->frame().origin.x, 200);
  root_->removeLayoutGuide(guide);
  EXPECT_EQ(guide->owningView(), nullptr);
  // Passes as long as the solve can cope with active constraints on a guide that no view owns any
  // more.
  root_->layoutIfNeeded();  // its constraints now name nothing in the tree
}

TEST_F(LayoutPassTest, SubviewsUseTheirSuperviewsCoordinates) {
  auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  auto panel = constrained();
  auto inner = constrained();
  window->addSubview(panel);
  panel->addSubview(inner);
  visual("H:|-20-[panel]-20-|", {{"panel", panel}});
  visual("V:|-40-[panel(200)]", {{"panel", panel}});
  // A constraint across levels: the inner view's right edge at the window's centre.
  make(inner, NSLayoutAttributeRight, NSLayoutRelationEqual, window, NSLayoutAttributeCenterX);
  visual("H:|-10-[inner]", {{"inner", inner}});
  visual("V:|-10-[inner]-10-|", {{"inner", inner}});
  // The window's centre is at 187.5 and the inner view starts at 20 + 10 = 30, so it is 157.5
  // wide. Its frame is still given from the panel's corner, hence the origin (10, 10).
  window->layoutIfNeeded();
  EXPECT_EQ(panel->frame(), CGRectMake(20, 40, 335, 200));
  EXPECT_EQ(inner->frame(), CGRectMake(10, 10, 157.5, 180));
  window->setFrame(CGRectMake(0, 0, 500, 667));
  window->layoutIfNeeded();
  EXPECT_EQ(panel->frame().size.width, 460) << "a new root size is solved again";
}

TEST_F(LayoutPassTest, LaysOutAChainOf500Views) {
  ViewRow chain(500);
  chain.row->layoutIfNeeded();
  double x = 0;
  // Every view follows a gap of 2 and is 20 + i % 7 wide: the first one starts at 2, the second at
  // 2 + 20 + 2 = 24. Adding up x shows whether an error builds up along the chain.
  for (int i = 0; i < 500; ++i) {
    x += 2;
    EXPECT_EQ(chain.views[i]->frame(), CGRectMake(x, 0, 20 + i % 7, 10)) << i;
    x += 20 + i % 7;
  }
}

TEST_F(LayoutPassTest, HostileInputsNeitherCrashNorStall) {
  auto a = std::make_shared<SizedView>(CGSize{std::nan(""), INFINITY});
  root_->addSubview(a);
  visual("H:|[a]", {{"a", a}});
  visual("V:|[a]", {{"a", a}});
  size(a, NSLayoutAttributeWidth, 1e300);
  // Together with the width of 1e300 this asks for a height beyond the range of double. No frame
  // is checked here; the pass only has to come to an end.
  make(a, NSLayoutAttributeHeight, NSLayoutRelationEqual, a, NSLayoutAttributeWidth, 1e300);
  testing::internal::CaptureStderr();
  root_->layoutIfNeeded();
  testing::internal::GetCapturedStderr();
  // A constraint whose view went away is skipped.
  auto gone = constrained();
  root_->addSubview(gone);
  make(gone, NSLayoutAttributeWidth, NSLayoutRelationEqual, a, NSLayoutAttributeWidth);
  // The tree gives the view up here and the test lets go on the next line, while the constraint
  // made above was active and is not deactivated.
  gone->removeFromSuperview();
  gone.reset();
  testing::internal::CaptureStderr();
  root_->layoutIfNeeded();
  testing::internal::GetCapturedStderr();
  // 20,000 views tied to their superview, one pass.
  auto big = UIView::create(CGRectMake(0, 0, 1000, 1000));
  std::vector<Ref<NSLayoutConstraint>> all;
  // 5,000 views with four constraints each make 20,000 constraints, all activated in a single
  // call.
  for (int i = 0; i < 5000; ++i) {
    auto v = constrained();
    big->addSubview(v);
    for (auto attribute : {NSLayoutAttributeLeft, NSLayoutAttributeTop}) {
      all.push_back(NSLayoutConstraint::constraintWithItem(v, attribute, NSLayoutRelationEqual, big, attribute, 1, i % 100));
    }
    all.push_back(NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeWidth, NSLayoutRelationEqual, nullptr,
                                                         NSLayoutAttributeNotAnAttribute, 1, 5));
    all.push_back(NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeHeight, NSLayoutRelationEqual, big,
                                                         NSLayoutAttributeHeight, 0.01, 0));
  }
  big->addConstraints(all);
  big->layoutIfNeeded();
  // The last view has i = 4999, so its offsets are 4999 % 100 = 99, and its height is 0.01 * 1000
  // = 10.
  EXPECT_EQ(big->subviews().back()->frame(), CGRectMake(99, 99, 5, 10));
  NSLayoutConstraint::deactivateConstraints(all);
  EXPECT_TRUE(big->constraints().empty());
}

TEST_F(LayoutPassTest, DeepTreesNeitherRecurseNorStall) {
  // A tree 2,000 deep (as deep as view trees are tested: they recurse when
  // they are destroyed), its deepest view constrained to the root.
  auto deep = UIView::create(CGRectMake(0, 0, 100, 100));
  // Moves one level down with each round, so after the loop it refers to the deepest view.
  Ref<UIView> parent = deep;
  for (int i = 0; i < 2000; ++i) {
    auto child = UIView::create(CGRectMake(0, 0, 100, 100));
    parent->addSubview(child);
    parent = child;
  }
  parent->setTranslatesAutoresizingMaskIntoConstraints(false);
  make(parent, NSLayoutAttributeLeft, NSLayoutRelationEqual, deep, NSLayoutAttributeCenterX);
  size(parent, NSLayoutAttributeWidth, 10);
  make(parent, NSLayoutAttributeTop, NSLayoutRelationEqual, deep, NSLayoutAttributeTop);
  size(parent, NSLayoutAttributeHeight, 10);
  // The call is made on the deepest view, yet its constraints name the top one, so the solve has
  // to find its way up to the root of the tree.
  parent->layoutIfNeeded();
  // The views in between all start at (0, 0), so the root's centre, 50, is also 50 in the
  // superview's coordinates.
  EXPECT_EQ(parent->frame(), CGRectMake(50, 0, 10, 10));
}

// Counts how often a solve asks for its intrinsic size.
class CountingView : public SizedView {
 public:
  CountingView() : SizedView({40, 20}) {}
  CGSize intrinsicContentSize() const override {
    ++asked;
    return SizedView::intrinsicContentSize();
  }
  // Mutable because the overridden getter is const.
  mutable int asked = 0;
};

TEST_F(LayoutPassTest, ATreeIsSolvedOnlyWhenItsOwnConstraintsChange) {
  auto counted = std::make_shared<CountingView>();
  root_->addSubview(counted);
  visual("H:|-[c]", {{"c", counted}});
  visual("V:|-[c]", {{"c", counted}});
  // This row is not added to root_, so the two are separate trees, each with a solve of its own.
  ViewRow other(5);
  root_->layoutIfNeeded();
  other.row->layoutIfNeeded();
  // Read after the first pass, so the questions of the initial solve do not count.
  int asked = counted->asked;

  // A changed constant and a removed view both touch the other tree only. The counter shows that
  // root_ is not solved again, which its unchanged frames alone could not tell.
  other.wishes[2]->setConstant(33);
  other.views[3]->removeFromSuperview();
  root_->layoutIfNeeded();
  EXPECT_EQ(counted->asked, asked) << "another tree's change solved this one";
  other.row->layoutIfNeeded();
  EXPECT_EQ(other.views[2]->frame().size.width, 33);

  counted->setSize({60, 20});
  root_->layoutIfNeeded();
  EXPECT_GT(counted->asked, asked);
  // The plain "-" next to the superview stands for the standard margin, 20 on both axes here.
  EXPECT_EQ(counted->frame(), CGRectMake(20, 20, 60, 20));
}

// Two copies of one tree take the same random changes; one is solved on from
// pass to pass, the other from scratch each time (a root that was briefly
// someone's subview starts over). Their frames agree after every change.
TEST_F(LayoutPassTest, IncrementalPassesEqualAFreshLayout) {
  struct Tree {
    Ref<UIView> root = UIView::create(CGRectMake(0, 0, 375, 667));
    std::vector<Ref<SizedView>> views;
    std::vector<Ref<NSLayoutConstraint>> constraints;
  };
  std::mt19937 random(2026);
  // The generator is passed by value, so two builds from the same seed draw the same numbers and
  // give identical trees.
  auto build = [](Tree& t, std::mt19937 shape) {
    // Gives a number from 0 to n - 1, so n must not be 0.
    auto pick = [&shape](int n) { return static_cast<int>(shape() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 12; ++i) {
      auto v = std::make_shared<SizedView>(CGSizeMake(20 + pick(40), 10 + pick(20)));
      (i < 4 ? t.root : t.views[static_cast<size_t>(pick(i))])->addSubview(v);
      t.views.push_back(v);
    }
    const NSLayoutAttribute kAttributes[] = {NSLayoutAttributeLeft, NSLayoutAttributeRight, NSLayoutAttributeTop,
                                             NSLayoutAttributeBottom, NSLayoutAttributeWidth, NSLayoutAttributeHeight,
                                             NSLayoutAttributeCenterX, NSLayoutAttributeCenterY};
    for (int i = 0; i < 30; ++i) {
      auto& a = t.views[static_cast<size_t>(pick(12))];
      bool toRoot = pick(3) == 0;
      Ref<UIView> b = toRoot ? t.root : Ref<UIView>(t.views[static_cast<size_t>(pick(12))]);
      // A view tied to itself would say nothing about its place, so the root stands in.
      if (b == a) b = t.root;
      NSLayoutAttribute first = kAttributes[pick(8)];
      // Widths and heights are paired only with the same attribute of the other view. The name
      // hides the size() helper, but only inside this loop.
      bool size = first == NSLayoutAttributeWidth || first == NSLayoutAttributeHeight;
      NSLayoutAttribute second = size ? first : kAttributes[pick(4) < 2 ? pick(2) : 2 + pick(2)];
      // The second edge has to lie on the same axis as the first: top, bottom and vertical centre
      // go with a top or bottom, the others with a left or right.
      if (!size && (first == NSLayoutAttributeTop || first == NSLayoutAttributeBottom || first == NSLayoutAttributeCenterY)) {
        second = pick(2) ? NSLayoutAttributeTop : NSLayoutAttributeBottom;
      } else if (!size) {
        second = pick(2) ? NSLayoutAttributeLeft : NSLayoutAttributeRight;
      }
      // Nothing required, so no constraint breaks: which one would depends on the order they came in.
      const double kPriorities[] = {999, 750, 500, 250, 250};
      // Subtracting 1 maps the draw to -1, 0 or 1: less than or equal, equal, greater than or
      // equal. The constants run from -20 to 39.
      t.constraints.push_back(make(a, first, static_cast<NSLayoutRelation>(pick(3) - 1), b, second, 1, pick(60) - 20,
                                   kPriorities[pick(5)]));
    }
    // A weak wish of its own for every edge of every view, each at a priority
    // of its own, leaves one best layout, whatever the order of the solve.
    double priority = 100;
    for (const Ref<SizedView>& v : t.views) {
      for (NSLayoutAttribute attribute : {NSLayoutAttributeLeft, NSLayoutAttributeTop, NSLayoutAttributeWidth, NSLayoutAttributeHeight}) {
        // Twelve views with four attributes use the priorities 99 down to 52, each once and all
        // below the 250 of the weakest random constraint.
        priority -= 1;
        attribute == NSLayoutAttributeWidth || attribute == NSLayoutAttributeHeight
            ? size(v, attribute, 50, priority)
            : make(v, attribute, NSLayoutRelationEqual, t.root, attribute, 1, 10, priority);
      }
    }
  };
  Tree incremental, fresh;
  build(incremental, std::mt19937(7));
  build(fresh, std::mt19937(7));
  Ref<UIView> holder = UIView::create();
  for (int step = 0; step < 40; ++step) {
    // The draws are made once per step, outside the loop over the trees. Drawing inside it would
    // give the two trees different changes.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    size_t which = static_cast<size_t>(pick(30));
    size_t view = static_cast<size_t>(pick(12));
    double value = pick(80) - 20;
    int action = pick(5);
    for (Tree* t : {&incremental, &fresh}) {
      switch (action) {
        case 0: t->constraints[which]->setConstant(value); break;
        case 1: t->constraints[which]->setActive(!t->constraints[which]->isActive()); break;
        // Switches to 999 first and then between 999 and 600, so a constraint never becomes
        // required.
        case 2: t->constraints[which]->setPriority(t->constraints[which]->priority() == 999 ? 600 : 999); break;
        // With a value from -20 to 59 the width stays between 10 and 89 and the height between 10
        // and 49.5, so no size turns negative.
        case 3: t->views[view]->setSize(CGSizeMake(value + 30, value / 2 + 20)); break;
        default: t->root->setFrame(CGRectMake(0, 0, 300 + value, 600 + value));
      }
    }
    testing::internal::CaptureStderr();  // random constraints conflict; the log of each break is expected
    incremental.root->layoutIfNeeded();
    // Being added to the holder and removed again makes the fresh tree drop what it had solved;
    // without these two calls both trees would be incremental and the comparison would prove
    // nothing.
    holder->addSubview(fresh.root);
    fresh.root->removeFromSuperview();
    fresh.root->layoutIfNeeded();
    testing::internal::GetCapturedStderr();
    for (size_t i = 0; i < 12; ++i) {
      // Stops at the first difference, as the following steps would start from trees that no
      // longer agree. The seeds are fixed, so the step and view it prints can be reached again.
      ASSERT_EQ(incremental.views[i]->frame(), fresh.views[i]->frame()) << "step " << step << ", view " << i;
    }
  }
}

}  // namespace
