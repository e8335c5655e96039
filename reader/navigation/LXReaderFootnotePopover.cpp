/*
 * Shows a footnote in a popover whose content is a scrolling text view, sized to the text within
 * half of the available height. The text view pulls its layout engine through a handler that reads
 * the popover's context, footnote id and chapter index at call time, so these must be set before
 * presenting. Each presentation recomputes margins, size and theme colours, clears the layout left
 * by the previous footnote and then hands over to the base popover.
 */
#include "reader/navigation/LXReaderFootnotePopover.h"

#include <cmath>
#include <mutex>

#include "foundation/ZKFatal.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kSideMargin = 13;
constexpr double kPadMaximumWidth = 500;
// The text column keeps 20 points from the body's sides; the 3-point strip at
// the right holds the scroll indicator.
constexpr double kTextHorizontalInsets = 40;
// Equals the 20 points above and 20 below in the registered content insets; change them together.
constexpr double kTextVerticalInsets = 40;

double pixelRounded(double value) {
  // Rounds to whole device pixels: at scale 2, 166.75 becomes 333.5, then 334, and returns as 167.
  const double scale = UIScreen::mainScreen()->scale();
  return std::round(value * scale) / scale;
}

}  // namespace

Ref<LXReaderFootnotePopover> LXReaderFootnotePopover::sharedFootnotePopover() {
  // Built on first use and kept until the program ends, so its state carries over from one
  // footnote to the next.
  static const Ref<LXReaderFootnotePopover> shared = create();
  return shared;
}

Ref<LXReaderFootnotePopover> LXReaderFootnotePopover::create() {
  Ref<LXReaderFootnotePopover> popover = make<LXReaderFootnotePopover>();
  popover->configureTextView();
  return popover;
}

LXReaderFootnotePopover::LXReaderFootnotePopover() {
  registerAppearanceDefaults();
  setUserInteractionEnabled(true);
}

void LXReaderFootnotePopover::registerAppearanceDefaults() {
  static std::once_flag once;
  // Every constructor call comes here, but the defaults belong to the class as a whole and are
  // registered once.
  std::call_once(once, [] {
    UIAppearance<LXReaderFootnotePopover>::appearance()
        .set("contentInsets", &LXReaderPopover::setContentInsets, UIEdgeInsets{20, 20, 20, 3})
        .set("layoutOptions", &LXReaderPopover::setLayoutOptions, LXReaderPopoverLayoutOptions{0})
        .set("shadowRadius", &LXReaderPopover::setShadowRadius, 6.0)
        .set("shadowOffset", &LXReaderPopover::setShadowOffset, CGSizeZero);
  });
}

Ref<UIView> LXReaderFootnotePopover::makeContentView() { return LXReaderImageTextOrFootnoteTextView::create(); }

LXReaderImageTextOrFootnoteTextView& LXReaderFootnotePopover::textView() const {
  // The cast is unchecked and relies on makeContentView returning this very type.
  return static_cast<LXReaderImageTextOrFootnoteTextView&>(*contentView());
}

void LXReaderFootnotePopover::configureTextView() {
  LXReaderImageTextOrFootnoteTextView& text = textView();
  text.setAlwaysBounceVertical(false);
  // 17 here and the 3 of the popover's right inset make up the 20 points at the right of the text,
  // with the scroll indicator in the 3-point strip.
  text.setContentInset({0, 0, 0, 17});
  Weak<LXReaderFootnotePopover> weakSelf = selfAs<LXReaderFootnotePopover>();
  text.setLayoutEngineCreationHandler([weakSelf](CGSize size) -> Ref<VXLayoutEngine> {
    Ref<LXReaderFootnotePopover> popover = weakSelf.lock();
    // No engine is made until the context and both ids are set. The weak capture keeps the text
    // view's handler from holding its own popover.
    if (!popover || !popover->context_ || popover->footnoteID_ == kNone || popover->chapterIndex_ == kNone)
      return nullptr;
    return popover->context_->layoutEngineForFootnoteWithID(popover->footnoteID_, size, popover->chapterIndex_);
  });
}

void LXReaderFootnotePopover::presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated,
                                              std::function<void()> completion) {
  if (!context_) ZKFatal("Invalid context.");
  auto contentStyle = LXReaderStylePresets::sharedPresets().contentStyleWithType(context_->contentStyleType());
  // Without a style for the current text size, the top and bottom margins are zero.
  const UIEdgeInsets styleInsets = contentStyle ? contentStyle->contentInsets : UIEdgeInsets{};
  const UIEdgeInsets margins{styleInsets.top, kSideMargin, styleInsets.bottom, kSideMargin};
  setLayoutMargins(margins);

  CGRect area = UIEdgeInsetsInsetRect(UIScreen::mainScreen()->bounds(), margins);
  if (DeviceProfile::current().isPad() && area.size.width > kPadMaximumWidth) {
    // On a 768-point-wide iPad the margins leave 742, h is 121 and the column becomes 500 wide,
    // still centred.
    const double h = pixelRounded((area.size.width - kPadMaximumWidth) / 2);
    area = CGRectMake(area.origin.x + h, area.origin.y, area.size.width - 2 * h, area.size.height);
  }
  // v is the space above and below a body of half the area's height. For an area of 349 by 667 at
  // scale 2, v is 167 and the text may take 309 by 293.
  const double v = pixelRounded((area.size.height - area.size.height / 2) / 2);
  LXReaderImageTextOrFootnoteTextView& text = textView();
  setContentSize(text.sizeThatFits({area.size.width - kTextHorizontalInsets,
                                    area.size.height - 2 * v - kTextVerticalInsets}));

  switch (context_->themeStyleType()) {
    case 0:
      setBackgroundColor(zk_whiteColor());
      text.setIndicatorStyle(UIScrollViewIndicatorStyleDefault);
      break;
    case 1:
      setBackgroundColor(UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1));
      text.setIndicatorStyle(UIScrollViewIndicatorStyleWhite);
      break;
    // A theme added to the enum needs its own case here, or presenting stops the program.
    default:
      ZKFatal("Unrecognized theme style type %lu.", (unsigned long)context_->themeStyleType());
  }
  setShadowColor(UIColor::colorWithWhite(0, 0.35));

  // A zero frame makes the label drop the previous footnote's engine.
  for (const auto& subview : text.subviews()) subview->setFrame(CGRectZero);
  text.setNeedsLayout();
  text.layoutIfNeeded();
  text.setFrame(text.frame());
  // The left and top insets are zero, so the zero offset is the start of the text; otherwise a
  // scrolled position would carry over.
  text.setContentOffset(CGPointZero);

  Weak<LXReaderFootnotePopover> weakSelf = selfAs<LXReaderFootnotePopover>();
  LXReaderPopover::presentFromRect(rect, view, animated, [weakSelf, completion = std::move(completion)] {
    Ref<LXReaderFootnotePopover> popover = weakSelf.lock();
    // If the popover is gone by now, the caller's completion is not run.
    if (!popover) return;
    LXReaderImageTextOrFootnoteTextView& text = popover->textView();
    // The indicators flash only when the text is taller than its view, as a hint that it scrolls.
    if (text.contentSize().height > text.bounds().size.height) text.flashScrollIndicators();
    if (completion) completion();
  });
}
