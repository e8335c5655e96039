/*
 * Wraps a footnote label in a scrolling view and measures it for the owner. The creation handler
 * is passed straight through to the label, which holds it. Measuring asks the label for its full
 * height and caps only the view, so longer text is left to scroll.
 */
#include "reader/navigation/LXReaderImageTextOrFootnoteTextView.h"

#include <algorithm>
#include <limits>

#include "platform/uikit/UIScreen.h"

namespace {
constexpr double kSizeEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kUnlimitedHeight = 1000000;
}  // namespace

Ref<LXReaderImageTextOrFootnoteTextView> LXReaderImageTextOrFootnoteTextView::create(CGRect frame) {
  auto view = std::make_shared<LXReaderImageTextOrFootnoteTextView>(frame);
  view->installLabel();
  return view;
}

LXReaderImageTextOrFootnoteTextView::LXReaderImageTextOrFootnoteTextView(CGRect frame)
    : VXTextView(frame, LXReaderImageTextOrFootnoteLabel::create(CGRectZero)) {
  // Zero lines means no line limit, and the label hands this number on to each engine it lays out.
  label()->setNumberOfLines(0);
  setAlwaysBounceHorizontal(false);
  setAlwaysBounceVertical(true);
}

LXReaderImageTextOrFootnoteLabel& LXReaderImageTextOrFootnoteTextView::footnoteLabel() const {
  // The cast holds because the constructor gives the base class a label of exactly this type.
  return static_cast<LXReaderImageTextOrFootnoteLabel&>(*label());
}

const LXReaderLayoutEngineCreationHandler& LXReaderImageTextOrFootnoteTextView::layoutEngineCreationHandler() const {
  return footnoteLabel().layoutEngineCreationHandler();
}

void LXReaderImageTextOrFootnoteTextView::setLayoutEngineCreationHandler(LXReaderLayoutEngineCreationHandler handler) {
  footnoteLabel().setLayoutEngineCreationHandler(std::move(handler));
}

void LXReaderImageTextOrFootnoteTextView::setFrame(CGRect frame) {
  VXTextView::setFrame(frame);
  invalidateIntrinsicContentSize();
  // Owners set the same frame again to force a fresh layout.
  layoutLabel();
}

// The insets are added outside the measured width: a width of 300 with insets of 10 on every side
// returns 320. A label 480 high then needs 500, which a height limit of 400 cuts to 400.
CGSize LXReaderImageTextOrFootnoteTextView::sizeThatFits(CGSize size) const {
  double width = size.width;
  if (width < kSizeEpsilon) {
    width = CGRectIsEmpty(frame()) ? UIScreen::mainScreen()->bounds().size.width : frame().size.width;
  }
  const double limit = size.height < kSizeEpsilon ? kUnlimitedHeight : size.height;
  const CGSize label = this->label()->sizeThatFits({width, kUnlimitedHeight});
  const UIEdgeInsets inset = contentInset();
  return {width + inset.left + inset.right, std::min(limit, label.height + inset.top + inset.bottom)};
}

CGSize LXReaderImageTextOrFootnoteTextView::intrinsicContentSize() const { return sizeThatFits(CGSizeZero); }
