#pragma once

#include <functional>

#include "reader/navigation/LXReaderExpandedImageViewController.h"
#include "reader/navigation/LXReaderTableOfContentsViewController.h"

// Delegates made of functions, for a presenter that cannot name the two
// screens' delegate classes (the reader screen, a library below this one,
// fills its hooks with these at start). An empty function answers as a
// delegate without that method.

class LXReaderTableOfContentsCallbacks : public LXReaderTableOfContentsViewControllerDelegate {
 public:
  std::function<bool(uint64_t* pageIndex, uint64_t* chapterIndex)> currentPage;
  std::function<uint64_t(const LXReaderExternalLocation& location)> pageNumber;
  std::function<void(LXReaderTableOfContentsViewController& contents, const LXReaderExternalLocation& location)> select;

  bool readerTableOfContentsViewControllerGetIndexOfCurrentPage(LXReaderTableOfContentsViewController&,
                                                                uint64_t* pageIndex, uint64_t* chapterIndex) override {
    return currentPage ? currentPage(pageIndex, chapterIndex) : false;
  }
  uint64_t readerTableOfContentsViewControllerPageNumberForExternalLocation(
      LXReaderTableOfContentsViewController&, const LXReaderExternalLocation& location) override {
    return pageNumber ? pageNumber(location) : UINT64_MAX;
  }
  void readerTableOfContentsViewControllerDidSelectExternalLocation(LXReaderTableOfContentsViewController& contents,
                                                                    const LXReaderExternalLocation& location) override {
    if (select) select(contents, location);
  }
};

class LXReaderExpandedImageViewerCallbacks : public LXReaderExpandedImageViewControllerDelegate {
 public:
  // `changed`: the viewer ends on another image than it opened with.
  std::function<void(LXReaderExpandedImageViewController& viewer, bool animated, bool changed)> willDismiss;
  std::function<void(LXReaderExpandedImageViewController& viewer, LXReaderOverlayButton& button, UIEvent* event)>
      recommend;

  void readerExpandedImageViewControllerWillDismiss(LXReaderExpandedImageViewController& viewer, bool animated,
                                                    bool changed) override {
    if (willDismiss) willDismiss(viewer, animated, changed);
  }
  void readerExpandedImageViewControllerDidClickRecommendButton(LXReaderExpandedImageViewController& viewer,
                                                                LXReaderOverlayButton& button, UIEvent* event) override {
    if (recommend) recommend(viewer, button, event);
  }
};
