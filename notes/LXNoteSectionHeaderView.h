/*
 * Declares the notes list's section header and its light and dark kinds. A header is made through
 * the static create of its class, which constructs it and passes it to made, where setUp adds the
 * label and lines. After that the table can configure, colour and lay it out.
 */
#pragma once

#include "notes/LXNoteSection.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"
#include "ui/widgets/LXLabel.h"

// A chapter's heading over the notes of the notes screen, with a hairline at
// its bottom edge. The light and dark subclasses only set colours.
class LXNoteSectionHeaderView : public UITableViewHeaderFooterView {
 public:
  // Top, left, bottom, right: the title keeps 30 points of height and 26 of width as margin.
  static constexpr UIEdgeInsets kTitleInsets{15, 13, 15, 13};

  static Ref<LXNoteSectionHeaderView> create(const std::string& reuseIdentifier = {}) {
    return made(std::make_shared<LXNoteSectionHeaderView>(reuseIdentifier));
  }
  explicit LXNoteSectionHeaderView(const std::string& reuseIdentifier);

  void configureWithSection(const LXNoteSection& section);

  // The title takes the colour; the view's own tint stays clear.
  void setTintColor(Ref<UIColor> color);
  // The content view's background.
  void setBackgroundColor(Ref<UIColor> color) override;
  Ref<UIColor> contentBackgroundColor() const { return contentView()->backgroundColor(); }
  void setSeparatorGlossColor(Ref<UIColor> color);
  void setSeparatorShadowColor(Ref<UIColor> color);

  const Ref<LXLabel>& titleLabel() const { return label_; }
  const Ref<CALayer>& glossLayer() const { return separatorLayer_; }
  const Ref<CALayer>& shadowLayer() const { return separatorShadowLayer_; }

  void layoutSubviews() override;
  std::string className() const override { return "LXNoteSectionHeaderView"; }

 protected:
  // Runs setUp on the finished object and hands it back under its own type. A header built with
  // make_shared alone has no label or layers.
  template <class Header>
  static Ref<Header> made(Ref<Header> header) {
    static_cast<LXNoteSectionHeaderView&>(*header).setUp();
    return header;
  }

 private:
  void setUp();

  // Null until setUp has run, like both layers; configureWithSection, the colour setters and
  // layoutSubviews use them unchecked.
  Ref<LXLabel> label_;
  Ref<CALayer> separatorLayer_;
  Ref<CALayer> separatorShadowLayer_;
};

class LXNoteSectionLightHeaderView : public LXNoteSectionHeaderView {
 public:
  // Hides the base create, which would make a plain header with a title colour but no default line
  // colours.
  static Ref<LXNoteSectionHeaderView> create(const std::string& reuseIdentifier = {}) {
    return made(std::make_shared<LXNoteSectionLightHeaderView>(reuseIdentifier));
  }
  explicit LXNoteSectionLightHeaderView(const std::string& reuseIdentifier);
  std::string className() const override { return "LXNoteSectionLightHeaderView"; }
};

class LXNoteSectionDarkHeaderView : public LXNoteSectionHeaderView {
 public:
  static Ref<LXNoteSectionHeaderView> create(const std::string& reuseIdentifier = {}) {
    return made(std::make_shared<LXNoteSectionDarkHeaderView>(reuseIdentifier));
  }
  explicit LXNoteSectionDarkHeaderView(const std::string& reuseIdentifier);
  std::string className() const override { return "LXNoteSectionDarkHeaderView"; }
};
