/*
 * Builds a fixed column of picture, title row, subtitle and two buttons, and ties it together with
 * constraints in visual format. Creation makes the view first and its subviews second; everything
 * is built once, and later passes only refresh the buttons' corner radius. The vertical chain
 * touches both the top and bottom edges, so the content determines the height, while the intrinsic
 * size supplies just a width.
 */
#include "shell/shelf/LXShelfEmptyHintView.h"

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIScreen.h"
#include "shell/shelf/_LXShelfHoldFirm.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kHintButtonWidth = 260;
constexpr double kSubtitleSpacing = 6;
constexpr double kButtonsTopSpacing = 80;

// Both texts share this style and differ only in key and size. Text too long for its label is cut
// with an ellipsis at the end.
Ref<UILabel> makeHintLabel(const char* key, double fontSize) {
  Ref<UILabel> label = UILabel::create();
  label->setText(lx_localizedString(key));
  label->setFont(zk_systemFontOfSize(fontSize));
  label->setTextColor(zk_grayColor());
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setLineBreakMode(NSLineBreakByTruncatingTail);
  return label;
}

Ref<ZKSeparatorView> makeHairline() {
  Ref<ZKSeparatorView> separator = ZKSeparatorView::create();
  separator->setSeparatorAxis(0);
  separator->setSeparatorSizeClass(1);
  separator->setSeparatorColors({zk_lightGrayColor()});
  return separator;
}

Ref<LXDefaultButton> makeButton(const char* titleKey, const char* imageName, double fontSize) {
  Ref<LXDefaultButton> button = LXDefaultButton::create();
  button->setTitle(lx_localizedString(titleKey), UIControlStateNormal);
  button->setFontWithSize(fontSize);
  button->setImageWithName(std::string(imageName));
  return button;
}

}  // namespace

Ref<LXShelfEmptyHintView> LXShelfEmptyHintView::create(CGRect frame) {
  auto view = std::make_shared<LXShelfEmptyHintView>(frame);
  view->buildSubviews();
  return view;
}

LXShelfEmptyHintView::LXShelfEmptyHintView(CGRect frame) : UIView(frame) {}

void LXShelfEmptyHintView::buildSubviews() {
  const Ref<LXLayoutConstants>& constants = LXLayoutConstants::sharedConstants();

  imageView_ = UIImageView::create(UIImage::imageNamed("ic_shelf_bubble"));
  imageView_->setContentMode(UIViewContentModeScaleAspectFit);
  lx_holdIntrinsicSizeFirmly(*imageView_);
  titleLabel_ = makeHintLabel("shelf.empty-hint-view.title-label.text", constants->subInfoTextSize());
  subtitleLabel_ = makeHintLabel("shelf.empty-hint-view.subtitle-label.text", constants->subInfoTextSize());
  leadingSeparatorView_ = makeHairline();
  trailingSeparatorView_ = makeHairline();
  storeButton_ = makeButton("shelf.empty-hint-view.store-button.title", "ic_store", constants->textSize());
  userCenterButton_ =
      makeButton("shelf.empty-hint-view.user-center-button.title", "ic_mine", constants->textSize());

  // Each view must be in the hierarchy before the constraints are activated, since a constraint
  // needs a common ancestor for its two items. Autoresizing translation is switched off because
  // its generated constraints would conflict with the ones below.
  for (const Ref<UIView>& view :
       std::initializer_list<Ref<UIView>>{imageView_, titleLabel_, subtitleLabel_, leadingSeparatorView_,
                                          trailingSeparatorView_, storeButton_, userCenterButton_}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(view);
  }

  // The format strings look up these names, so a name changed here must change there too.
  const NSLayoutConstraint::Metrics metrics = {
      {"titleLabelHorizontalMargin", constants->pageInset()},
      {"imageViewBottomMargin", constants->defaultContentInset()},
      {"buttonVerticalSpacing", constants->smallContentInset()},
      {"buttonWidth", kHintButtonWidth},
      {"buttonHeight", constants->buttonLengthLarge()},
      {"subtitleSpacing", kSubtitleSpacing},
      {"buttonsTopSpacing", kButtonsTopSpacing},
  };
  const NSLayoutConstraint::Views views = {
      {"_imageView", imageView_},
      {"_titleLabel", titleLabel_},
      {"_subtitleLabel", subtitleLabel_},
      {"_leadingSeparatorView", leadingSeparatorView_},
      {"_trailingSeparatorView", trailingSeparatorView_},
      {"_storeButton", storeButton_},
      {"_userCenterButton", userCenterButton_},
  };
  std::vector<Ref<NSLayoutConstraint>> constraints;
  auto add = [&](const std::string& format, uint64_t options) {
    auto made = NSLayoutConstraint::constraintsWithVisualFormat(format, options, metrics, views);
    constraints.insert(constraints.end(), made.begin(), made.end());
  };
  // The two separators are forced to equal width, which centers the title between them. With a
  // width of 375, an inset of 15 and a title 100 wide, the four margins take 60 and each separator
  // gets (375 - 60 - 100) / 2 = 107.5.
  add("H:|-titleLabelHorizontalMargin-[_leadingSeparatorView]-titleLabelHorizontalMargin-[_titleLabel]-"
      "titleLabelHorizontalMargin-[_trailingSeparatorView(==_leadingSeparatorView)]-titleLabelHorizontalMargin-|",
      NSLayoutFormatAlignAllCenterY);
  // Only the width is set here; the horizontal position comes from the center alignment of the
  // vertical chain.
  add("H:[_storeButton(buttonWidth)]", 0);
  add("H:[_userCenterButton(buttonWidth)]", 0);
  // Aligning all centers lines the picture, subtitle and buttons up with the title, which the row
  // above has already centered in the view.
  add("V:|[_imageView]-imageViewBottomMargin-[_titleLabel]-subtitleSpacing-[_subtitleLabel]-buttonsTopSpacing-"
      "[_storeButton(buttonHeight)]-buttonVerticalSpacing-[_userCenterButton(buttonHeight)]|",
      NSLayoutFormatAlignAllCenterX);
  NSLayoutConstraint::activateConstraints(constraints);
}

void LXShelfEmptyHintView::layoutSubviews() {
  UIView::layoutSubviews();
  // The radius depends on the laid-out height, so it is set again after each base class pass: a
  // button 50 high gets 25, which makes its ends half circles.
  for (const Ref<LXDefaultButton>& button : {storeButton_, userCenterButton_}) {
    button->setCornerRadius(button->bounds().size.height / 2);
  }
}

CGSize LXShelfEmptyHintView::intrinsicContentSize() const {
  // The width is taken from the main screen and not from the superview; the height is left to the
  // constraints.
  return {UIScreen::mainScreen()->bounds().size.width, UIViewNoIntrinsicMetric};
}
