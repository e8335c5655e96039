/*
 * Runs a screen made of a full-size content view with a bar lying over it. The bar exists from the
 * constructor on, so titles and items can be set before the view loads; loadView then gives it its
 * height and puts both views into the root. Each layout pass first recolours through
 * updateAppearance and afterwards fits the frames to the root's bounds. The left item's buttons
 * call back into lx_back and lx_close.
 */
#include "ui/bars/LXBarViewController.h"

#include "foundation/ZKDeviceModel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "ui/bars/LXDeviceKeyTable.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXDismissButton.h"
#include "ui/controls/LXGoBackButton.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Every left item button has this frame, on every device.
constexpr CGRect kLeftItemFrame{{0, 0}, {37, 37}};

}  // namespace

LXBarViewController::LXBarViewController() : bar_(LXBarView::create()) {
  setBarHeight(44);
  // The side inset is 13 on the small device class and 15 on the large one.
  double side = lx_deviceKeyTableValue(13, 15);
  setBarInsets({0, side, 0, side});
  setContainsStatusBar(true);
  set_lx_style(*this, 0);
}

Ref<NSObject> LXBarViewController::objectValueForKey(const std::string& key) const {
  if (key == "bar") return bar_;
  return UIViewController::objectValueForKey(key);
}

// Reads any label, while setBarTitle reuses only an LXBarTitleLabel: a plain UILabel set as the
// title view is read here but replaced there.
std::optional<std::string> LXBarViewController::barTitle() const {
  if (auto* label = dynamic_cast<UILabel*>(bar_->titleView().get())) return label->text();
  return std::nullopt;
}

void LXBarViewController::setBarTitle(const std::string& title) {
  if (auto* label = dynamic_cast<LXBarTitleLabel*>(bar_->titleView().get())) {
    label->setText(title);
    label->sizeToFit();
    bar_->setNeedsLayout();
  } else {
    Ref<LXBarTitleLabel> made = LXBarTitleLabel::create();
    made->setText(title);
    made->setFont(zk_boldSystemFontOfSize(16));
    made->setBackgroundColor(UIColor::clearColor());
    // Measures the label, so the text and the font have to be set before it.
    made->sizeToFit();
    setBarTitleView(made);
    // A title that comes after the screen showed (a page's reply names it) is
    // coloured at the next layout pass like the rest of the bar, not left in
    // the label's own colour until something else lays the screen out.
    if (isViewLoaded()) view()->setNeedsLayout();
  }
  // Shown for an empty title as well.
  bar_->setShowsBottomLine(true);
}

void LXBarViewController::setLeftItem(LXBarViewControllerLeftItem kind) {
  const bool goBack = kind == LXBarViewControllerLeftItemGoBack || kind == LXBarViewControllerLeftItemPlainGoBack;
  const bool dismiss = kind == LXBarViewControllerLeftItemDismiss || kind == LXBarViewControllerLeftItemPlainDismiss;
  if (!goBack && !dismiss) {
    setLeftItemView(nullptr);
    return;
  }
  // The button is held by the bar and the bar by this controller, so a strong capture in the
  // button's action would keep all three alive in a circle.
  Weak<LXBarViewController> weak = weakSelfAs<LXBarViewController>();
  Ref<LXIconButton> button;
  if (goBack) {
    button = LXGoBackButton::goBackButtonWithFrame(kLeftItemFrame);
    button->addTarget(selfAs<UIResponder>(), "lx_back", UIControlEventTouchUpInside,
                      [weak](UIResponder&, NSObject*, UIEvent*) {
                        if (Ref<LXBarViewController> self = weak.lock()) self->lx_back();
                      });
  } else {
    button = LXDismissButton::dismissButtonWithFrame(kLeftItemFrame);
    button->addTarget(selfAs<UIResponder>(), "lx_close", UIControlEventTouchUpInside,
                      [weak](UIResponder&, NSObject*, UIEvent*) {
                        if (Ref<LXBarViewController> self = weak.lock()) self->lx_close();
                      });
  }
  // The round go-back button is placed before it is styled, the plain ones
  // after; the round dismiss button keeps the style it was made with.
  auto setStyle = [&](uint64_t style) {
    // Only one of the two casts succeeds, depending on which button was made above.
    if (auto* back = dynamic_cast<LXGoBackButton*>(button.get())) back->setButtonStyle(style);
    if (auto* close = dynamic_cast<LXDismissButton*>(button.get())) close->setButtonStyle(style);
  };
  if (kind == LXBarViewControllerLeftItemPlainGoBack || kind == LXBarViewControllerLeftItemPlainDismiss) setStyle(1);
  setLeftItemView(button);
  if (kind == LXBarViewControllerLeftItemGoBack) setStyle(0);
}

void LXBarViewController::setContentViewBackgroundColor(Ref<UIColor> color) {
  // Does nothing before the view loads, when there is no content view yet.
  if (contentView_) contentView_->setBackgroundColor(std::move(color));
}

void LXBarViewController::lx_back() { popOrDismiss(*this); }

void LXBarViewController::lx_close() { popOrDismiss(*this); }

void LXBarViewController::loadView() {
  Ref<UIView> root = UIView::create(UIScreen::mainScreen()->bounds());
  contentView_ = UIView::create(root->bounds());
  double strip = containsStatusBar_ ? lx_statusBarHeight(*this) : 0;
  bar_->setStatusBarHeight(strip);
  UIEdgeInsets insets = barInsets();
  // barHeight_ is the height left for the content area, with the strip and the insets added on
  // top. A strip of 20, a height of 44 and no top or bottom inset make a bar of 64, of which the
  // guide covers 20 to 64.
  bar_->setFrame({{0, 0}, {root->bounds().size.width, strip + barHeight_ + insets.top + insets.bottom}});
  // The bar lies over the content, which starts under it at y 0.
  root->addSubview(contentView_);
  root->addSubview(bar_);
  setView(root);
}

void LXBarViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Views added straight to the root since loading would otherwise cover the bar.
  view()->bringSubviewToFront(bar_.get());
}

void LXBarViewController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  // Runs before the frames are set, and through the virtual call, so a subclass's colours are
  // applied in the same pass.
  updateAppearance();
}

void LXBarViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const Ref<UIView>& root = view();
  // Only the width follows the root; the height stays as loadView computed it, which is why later
  // changes to the bar height or insets do not resize the bar.
  bar_->setFrame({{0, 0}, {root->bounds().size.width, bar_->frame().size.height}});
  // Used without a check, so an override of loadView has to call the base, the one place that
  // makes the content view.
  contentView_->setFrame(root->bounds());
  if (!zk_isSystemVersionAtLeast("8.0")) root->layoutIfNeeded();
}

void LXBarViewController::updateAppearance() {
  // Clears the strip so that the bar's own background shows behind the status bar. An override
  // that wants a coloured strip has to set it after calling the base.
  bar_->setStatusBarBackgroundColor(UIColor::clearColor());
  bool dark = lx_style(*this) == 1;
  LXColorTheme theme = dark ? LXColorThemeDark : LXColorThemeLight;
  // The bar decides from this colour whether to show its blurred backdrop or paint itself.
  bar_->setBackgroundColor((dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor())->colorWithAlphaComponent(0.95));
  if (contentView_) contentView_->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  // Only the label made by setBarTitle is recoloured; a custom title view keeps its colours.
  if (auto* title = dynamic_cast<LXBarTitleLabel*>(bar_->titleView().get()))
    title->setTextColor(dark ? UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1) : zk_blackColor());
  if (auto* dismiss = dynamic_cast<LXDismissButton*>(bar_->leftView().get())) dismiss->setTheme(theme);
  bar_->setBottomLineColor(dark ? UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1) : zk_lightGrayColor());
}
