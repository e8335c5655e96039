#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"

// Per-device sizes of the web reader's bottom bar (points).
struct LXCompositeWebReaderToolbarMetrics {
  double sideWidth;        // from the bar's edge to a vertical hairline
  double barHeight;
  double minimizedBarHeight;
  double openInTitleInset;  // left title inset of the open-in button
  double openInFontSize;
  double minimizedGap;      // between the cover image, the open-in and the share button

  // The metrics of the device the suffixes describe (most specific first).
  static LXCompositeWebReaderToolbarMetrics forSuffixes(const std::vector<std::string>& suffixes);
  static LXCompositeWebReaderToolbarMetrics current();
};

// Where the cover button draws an image of `imageSize`: fitted into 28 × 36
// and centred in the content rectangle; images that fit keep `baseRect`.
CGRect LXCompositeWebReaderCoverImageRect(CGRect baseRect, CGRect contentRect, CGSize imageSize);

// The cover button: the publication's cover with a soft shadow, fitted into 28 × 36.
class _LXCompositeWebReaderViewController_Toolbar_CoverButton : public UIButton, public ZKThemeStyleObserving {
 public:
  static Ref<_LXCompositeWebReaderViewController_Toolbar_CoverButton> create();
  explicit _LXCompositeWebReaderViewController_Toolbar_CoverButton(CGRect frame);
  // The cover for the normal state, with the pressed look (black at 0.15 over it).
  void setCoverImage(const Ref<UIImage>& image);
  CGRect imageRectForContentRect(CGRect contentRect) const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXCompositeWebReaderViewController_Toolbar_CoverButton"; }
};

// The open-in button: an icon and a title that hides in the minimised bar.
class _LXCompositeWebReaderViewController_Toolbar_OpenInButton : public UIButton {
 public:
  static Ref<_LXCompositeWebReaderViewController_Toolbar_OpenInButton> create();
  explicit _LXCompositeWebReaderViewController_Toolbar_OpenInButton(CGRect frame);
  bool isTitleLabelHidden() const;
  void setTitleLabelHidden(bool hidden, bool animated = false);
  CGSize intrinsicContentSize() const override;
  CGRect imageRectForContentRect(CGRect contentRect) const override;
  std::string className() const override { return "_LXCompositeWebReaderViewController_Toolbar_OpenInButton"; }
};

// The web reader's bottom bar: cover, open-in and share buttons in three
// cells under a hairline on a blurred background, or, minimised, a half-height
// bar with the three icons grouped in the middle that takes every touch itself.
// The owner adds the buttons' actions and sets the cover.
class _LXCompositeWebReaderViewController_Toolbar : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXCompositeWebReaderViewController_Toolbar> create(CGRect frame = CGRectZero);
  explicit _LXCompositeWebReaderViewController_Toolbar(CGRect frame);
  void setUp();

  const Ref<_LXCompositeWebReaderViewController_Toolbar_CoverButton>& coverButton() const { return coverButton_; }
  const Ref<_LXCompositeWebReaderViewController_Toolbar_OpenInButton>& openInButton() const { return openInButton_; }
  const Ref<UIButton>& shareButton() const { return shareButton_; }
  const Ref<ZKSeparatorView>& topSeparatorView() const { return topSeparatorView_; }
  const Ref<ZKSeparatorView>& verticalSeparatorView1() const { return verticalSeparatorView1_; }
  const Ref<ZKSeparatorView>& verticalSeparatorView2() const { return verticalSeparatorView2_; }
  const Ref<ZKBlurredBackgroundView>& backgroundOverlayView() const { return backgroundOverlayView_; }

  bool isMinimized() const { return minimized_; }
  void setMinimized(bool minimized, bool animated = false);

  // No width of its own; the height of the current form.
  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXCompositeWebReaderViewController_Toolbar"; }

 private:
  LXCompositeWebReaderToolbarMetrics metrics_;
  bool minimized_ = false;
  Ref<ZKBlurredBackgroundView> backgroundOverlayView_;
  Ref<ZKSeparatorView> topSeparatorView_, verticalSeparatorView1_, verticalSeparatorView2_;
  Ref<_LXCompositeWebReaderViewController_Toolbar_CoverButton> coverButton_;
  Ref<_LXCompositeWebReaderViewController_Toolbar_OpenInButton> openInButton_;
  Ref<UIButton> shareButton_;
};
