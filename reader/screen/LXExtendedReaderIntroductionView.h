#pragma once

#include <cstdint>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"

// One section of the introduction: a title over a summary, 4 pt apart, the
// pair centred in the section.
class _LXExtendedReaderIntroductionView_SectionView : public UIView {
 public:
  static Ref<_LXExtendedReaderIntroductionView_SectionView> initWithFrame(CGRect frame);
  using UIView::UIView;

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& summaryLabel() const { return summaryLabel_; }
  std::string className() const override { return "_LXExtendedReaderIntroductionView_SectionView"; }

 private:
  void setUp();

  Ref<UILabel> titleLabel_;
  Ref<UILabel> summaryLabel_;
};

// The overlay the first reading session shows over the page: three
// translucent sections (30 %, 40 %, 30 % of the width) telling what a tap in
// each does. A tap fades it out over 0.3 s, removes it and records that it
// was shown, so it never comes back.
class LXExtendedReaderIntroductionView : public UIView {
 public:
  static constexpr const char* kPresentedDefaultsKey = "LXExtendedReaderIntroductionPresented";

  // YES unless the overlay was dismissed once.
  static bool shouldPresentIntroductionView();
  static Ref<LXExtendedReaderIntroductionView> initWithFrame(CGRect frame);
  // What a reading session does at its start: when `introductionView` holds
  // no live overlay and the overlay should be presented, one is laid over the
  // whole of `view` as its top subview, coloured for the theme style (1 dark),
  // and kept weakly there. Answers the overlay shown, if any.
  static Ref<LXExtendedReaderIntroductionView> presentIfNeeded(UIView& view, uint64_t themeStyleType,
                                                               Weak<LXExtendedReaderIntroductionView>& introductionView);
  // The overlay laid over the whole of `view` as its top subview, coloured
  // for the theme style, whatever was shown before.
  static Ref<LXExtendedReaderIntroductionView> installInView(UIView& view, uint64_t themeStyleType);
  using UIView::UIView;

  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }
  const Ref<_LXExtendedReaderIntroductionView_SectionView>& leftSection() const { return leftSection_; }
  const Ref<_LXExtendedReaderIntroductionView_SectionView>& centerSection() const { return centerSection_; }
  const Ref<_LXExtendedReaderIntroductionView_SectionView>& rightSection() const { return rightSection_; }

  // Each setter does nothing when given the colour it holds.
  const Ref<UIColor>& leftAndRightSectionBackgroundColor() const { return leftAndRightSectionBackgroundColor_; }
  void setLeftAndRightSectionBackgroundColor(const Ref<UIColor>& color);
  const Ref<UIColor>& leftAndRightSectionTextColor() const { return leftAndRightSectionTextColor_; }
  void setLeftAndRightSectionTextColor(const Ref<UIColor>& color);
  const Ref<UIColor>& centerSectionBackgroundColor() const { return centerSectionBackgroundColor_; }
  void setCenterSectionBackgroundColor(const Ref<UIColor>& color);
  const Ref<UIColor>& centerSectionTextColor() const { return centerSectionTextColor_; }
  void setCenterSectionTextColor(const Ref<UIColor>& color);

  // The tap recognizer's action.
  void handleTapGestureRecognizer(UITapGestureRecognizer& recognizer);
  std::string className() const override { return "LXExtendedReaderIntroductionView"; }

 private:
  void setUp();

  Ref<UITapGestureRecognizer> tapGestureRecognizer_;
  Ref<_LXExtendedReaderIntroductionView_SectionView> leftSection_;
  Ref<_LXExtendedReaderIntroductionView_SectionView> rightSection_;
  Ref<_LXExtendedReaderIntroductionView_SectionView> centerSection_;
  Ref<UIColor> leftAndRightSectionBackgroundColor_;
  Ref<UIColor> leftAndRightSectionTextColor_;
  Ref<UIColor> centerSectionBackgroundColor_;
  Ref<UIColor> centerSectionTextColor_;
};
