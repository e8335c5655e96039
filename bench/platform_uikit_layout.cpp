// Costs of a constraint layout pass: a 500-view chain solved after one
// constant changes, a screen-like tree of shallow views, a screen of 200
// stacked wrapping labels, a window left alone while another changes, and a
// 100,000-row table of constraint-laid cells scrolled a screen at a time.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ViewRow.h"

namespace {

void BM_LayoutChain500(benchmark::State& state) {
  ViewRow chain(500);
  int turn = 0;
  for (auto _ : state) {
    // The constant runs through 21, 22, 23, 24, 20, so it differs from the one before at every
    // iteration and each pass has a change to solve.
    chain.wishes[250]->setConstant(20 + (++turn % 5));
    chain.row->layoutIfNeeded();
    benchmark::DoNotOptimize(chain.views.back()->frame());
  }
}
BENCHMARK(BM_LayoutChain500)->Unit(benchmark::kMillisecond);

// 50 cards of three views each, every view tied to its card or the screen.
void BM_LayoutScreen(benchmark::State& state) {
  Ref<UIView> screen = UIView::create(CGRectMake(0, 0, 375, 10000));
  std::vector<Ref<NSLayoutConstraint>> heights;
  for (int i = 0; i < 50; ++i) {
    Ref<UIView> card = UIView::create(), image = UIView::create(), title = UIView::create();
    // Turned off before any constraint is added; otherwise constraints made from the views' frames
    // would compete with the ones below.
    for (const Ref<UIView>& v : {card, image, title}) v->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->addSubview(card);
    card->addSubview(image);
    card->addSubview(title);
    NSLayoutConstraint::Views views{{"card", card}, {"image", image}, {"title", title}};
    // Cards start at 8, 128, 248 and so on to 5888. Nothing sets a card's height directly: it
    // follows from the image as 8 + 90 + 8 = 106, which leaves 14 between cards.
    NSLayoutConstraint::Metrics metrics{{"top", 8.0 + 120 * i}};
    for (const char* format : {"H:|-16-[card]-16-|", "V:|-top-[card]", "H:|-8-[image(60)]-8-[title]-8-|",
                               "V:|-8-[image(90)]-8-|", "V:|-8-[title]"}) {
      NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
    }
    // A plain view has no height of its own to offer, and the title is pinned only at its top, so
    // this constraint supplies the height. It is kept in heights for the timed loop to edit.
    auto height = NSLayoutConstraint::constraintWithItem(title, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                                                         NSLayoutAttributeNotAnAttribute, 1, 20);
    height->setActive(true);
    heights.push_back(height);
  }
  int turn = 0;
  for (auto _ : state) {
    // Nothing hangs from the title's bottom and the image fixes the card's height, so this edit
    // resizes one title and moves no other view.
    heights[25]->setConstant(20 + (++turn % 5));
    screen->layoutIfNeeded();
    benchmark::DoNotOptimize(screen->subviews().back()->frame());
  }
}
BENCHMARK(BM_LayoutScreen)->Unit(benchmark::kMillisecond);

// 200 wrapping labels, each 8 below the one before and 16 in from both sides.
struct StackedLabels {
  Ref<UIView> screen = UIView::create(CGRectMake(0, 0, 375, 20000));
  std::vector<Ref<NSLayoutConstraint>> gaps;

  StackedLabels() {
    // Null only for the first label, which is therefore tied to the screen's top; each later one
    // is tied to the bottom of the label before it.
    Ref<UIView> above;
    for (int i = 0; i < 200; ++i) {
      Ref<UILabel> label = UILabel::create();
      label->setNumberOfLines(0);
      label->setText("Label " + std::to_string(i) + ": a line of text long enough to wrap onto a second line here");
      label->setTranslatesAutoresizingMaskIntoConstraints(false);
      // The label joins the screen before its constraints are activated, because both ends of a
      // constraint need a common ancestor by then.
      screen->addSubview(label);
      NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
          "H:|-16-[label]-16-|", 0, {}, {{"label", label}}));
      auto gap = above ? NSLayoutConstraint::constraintWithItem(label, NSLayoutAttributeTop, NSLayoutRelationEqual, above,
                                                                NSLayoutAttributeBottom, 1, 8)
                       : NSLayoutConstraint::constraintWithItem(label, NSLayoutAttributeTop, NSLayoutRelationEqual, screen,
                                                                NSLayoutAttributeTop, 1, 8);
      gap->setActive(true);
      // Index i holds the gap above label i, so an edit of gaps[i] shifts that label and all those
      // after it.
      gaps.push_back(gap);
      above = label;
    }
    // The first full solve and text measurement happen here, outside the timed loops, and leave
    // the tree with no layout pending.
    screen->layoutIfNeeded();
  }
};

void BM_LayoutStackedLabels200(benchmark::State& state) {
  StackedLabels stack;
  int turn = 0;
  for (auto _ : state) {
    // Moves labels 100 to 199 by changing one gap between 8 and 12. Their widths stay 343 and
    // their texts stay the same, so only positions change.
    stack.gaps[100]->setConstant(8 + (++turn % 5));
    stack.screen->layoutIfNeeded();
    benchmark::DoNotOptimize(stack.screen->subviews().back()->frame());
  }
}
BENCHMARK(BM_LayoutStackedLabels200)->Unit(benchmark::kMillisecond);

// The 200-label screen is laid out again after a constraint of another,
// unrelated tree changed: it has nothing to do.
void BM_LayoutUnchangedTreeWhileAnotherChanges(benchmark::State& state) {
  StackedLabels unchanged;
  ViewRow other(20);
  other.row->layoutIfNeeded();
  int turn = 0;
  for (auto _ : state) {
    // The other row is not laid out again inside the loop, so the timing holds this edit and the
    // pass over the unchanged screen, not a solve of the row.
    other.wishes[10]->setConstant(20 + (++turn % 5));
    unchanged.screen->layoutIfNeeded();
    benchmark::DoNotOptimize(unchanged.screen->subviews().back()->frame());
  }
}
BENCHMARK(BM_LayoutUnchangedTreeWhileAnotherChanges)->Unit(benchmark::kMicrosecond);

class LabelCell : public UITableViewCell {
 public:
  LabelCell() {
    label_->setNumberOfLines(0);
    label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(label_);
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "H:|-16-[label]-16-|", 0, {}, {{"label", label_}}));
    // Only the top is pinned. The label's height does not feed into the cell's, which comes from
    // heightForRowAtIndexPath.
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        "V:|-8-[label]", 0, {}, {{"label", label_}}));
  }
  UILabel& label() { return *label_; }

 private:
  Ref<UILabel> label_ = UILabel::create();
};

class RowsSource : public UITableViewDataSource, public UITableViewDelegate {
 public:
  int64_t numberOfRowsInSection(UITableView&, int64_t) override { return 100000; }
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) override {
    // The cast is unchecked and relies on "row" being registered with a factory that makes
    // LabelCell; registering another class under that name would make it undefined behaviour.
    auto cell = std::static_pointer_cast<LabelCell>(table.dequeueReusableCellWithIdentifier("row", indexPath));
    // The text is replaced on every call, so a reused cell keeps nothing of its former row. Rows
    // 0, 3, 6 and so on get the long text.
    cell->label().setText("Row " + std::to_string(indexPath.row()) + (indexPath.row() % 3 ? "" : ", with a longer text that wraps"));
    return cell;
  }
  // Uses the same test as the text above and must change with it: row 3 has the long text and 64,
  // row 4 the short one and 44.
  double heightForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override { return indexPath.row() % 3 ? 44 : 64; }
};

// Each step scrolls one screen further down a 100,000-row table and lays the
// window out: the cost is that of the rows coming on screen.
void BM_LayoutScrollTable100k(benchmark::State& state) {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  Ref<UITableView> table = UITableView::create(window->bounds());
  auto source = std::make_shared<RowsSource>();
  table->registerClass([] { return std::make_shared<LabelCell>(); }, "row");
  table->setDataSource(source);
  table->setDelegate(source);
  window->addSubview(table);
  // Brings the first screen of rows in before timing starts; the class, data source and delegate
  // have to be set by then.
  window->layoutIfNeeded();
  double y = 0;
  for (auto _ : state) {
    y += 667;
    // The rows add up to 33,334 x 64 + 66,666 x 44 = 5,066,680, so this limit wraps well before
    // the end. The last offset reached is 3,999,999, after 5,997 steps; the next step returns to
    // 0.
    if (y > 4000000) y = 0;
    table->setContentOffset(CGPointMake(0, y));
    window->layoutIfNeeded();
    benchmark::DoNotOptimize(table->visibleCells().size());
  }
}
BENCHMARK(BM_LayoutScrollTable100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
