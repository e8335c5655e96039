// What the reader's taps, drags and scrolls close. Several transients may be
// open at once (control center or settings panel, footnote, selection and its
// menu, a highlighted annotation); each event closes a fixed set of them, in
// that order, and a page turns only when none is open.
#include <cmath>

#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "reader/screen/LXReaderViewController.h"

namespace {

// The share of the paging view's width each side strip takes while selecting.
constexpr LXReaderDeviceRow kHotCornerWidthFactor = {0.33, 0.33, 0.33, 0.33, 0.25, 0.25};

double hotCornerWidthFactor() {
  static const double value = LXReaderDeviceValue(kHotCornerWidthFactor);
  return value;
}

}  // namespace

// --- Closing transients

void LXReaderViewController::hideControlCenterOrSettingsView(bool animated) {
  setShowsControlCenter(false, animated);
  setShowsSettingsView(false, animated);
}

// The footnote popover and the selection close in LXReaderViewControllerSelection.cpp.

bool LXReaderViewController::resetHighlightedAnnotation(bool animated) {
  Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource();
  return dataSource && dataSource->readerViewControllerResetHighlightedAnnotation(*this, animated);
}

// --- Paging view

bool LXReaderViewController::shouldRecognizePageTurningTapAtPoint(LXReaderView&, CGPoint) {
  if (currentTextSelection() || showsControlCenter() || isSelectionMenuVisible() || isFootnotePopoverVisible())
    return false;
  Ref<LXReaderViewControllerDataSource> dataSource = this->dataSource();
  return !dataSource || !dataSource->highlightedAnnotationInReaderViewController(*this);
}

void LXReaderViewController::didRecognizePageTurningTapAtPoint(LXReaderView&, CGPoint) {
  hideControlCenterOrSettingsView(true);
  hideFootnotePopover(true);
  resetCurrentSelection(true);
  resetHighlightedAnnotation(true);
}

void LXReaderViewController::didRecognizeWildTapAtPoint(LXReaderView&, CGPoint) {
  if (resetHighlightedAnnotation(true)) return;
  if (resetCurrentSelection(true)) return;
  if (hideFootnotePopover(true)) return;
  if (showsSettingsView()) {
    setShowsSettingsView(false, true);
    return;
  }
  setShowsControlCenter(!showsControlCenter(), true);
}

UIEdgeInsets LXReaderViewController::hotCornerEdgeInsetsInReaderView(LXReaderView& readerView) {
  const double w = std::ceil(hotCornerWidthFactor() * readerView.bounds().size.width);
  UIEdgeInsets insets{0, w, 0, w};
  if (context_)
    if (auto style = LXReaderStylePresets::sharedPresets().contentStyleWithType(context_->contentStyleType())) {
      insets.top = style->contentInsets.top;
      insets.bottom = style->contentInsets.bottom;
    }
  return insets;
}

void LXReaderViewController::scrollViewWillBeginDragging(UIScrollView& scrollView) {
  if (&scrollView != readerView_.get()) return;
  hideControlCenterOrSettingsView(true);
  hideFootnotePopover(true);
  resetCurrentSelection(true);
}

// --- Content pages

void LXReaderViewController::readerContentPageViewWillBeginDraggingBookmark(LXReaderContentPageView&) {
  hideControlCenterOrSettingsView(true);
  hideFootnotePopover(true);
  resetCurrentSelection(true);
  resetHighlightedAnnotation(true);
}

void LXReaderViewController::readerContentPageViewDidTapAnnotation(LXReaderContentPageView&,
                                                                   const Ref<LXReaderAnnotation>& annotation, CGPoint) {
  hideControlCenterOrSettingsView(true);
  hideFootnotePopover(true);
  resetCurrentSelection(true);
  if (Ref<LXReaderViewControllerDelegate> delegate = this->delegate())
    delegate->readerViewControllerDidTapAnnotation(*this, annotation);
}

// --- Settings panel and alert bars

void LXReaderViewController::settingsViewDidRecognizeWildTapAtPoint(LXReaderSettingsViewInterface&, CGPoint,
                                                                     UIView*) {
  hideControlCenterOrSettingsView(true);
  hideFootnotePopover(true);
  resetCurrentSelection(true);
  resetHighlightedAnnotation(true);
}
