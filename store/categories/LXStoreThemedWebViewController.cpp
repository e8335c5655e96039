/*
 * Gives themed web screens their own title bar and keeps bar, status bar and page in step with one
 * stored theme. A subclass calls installTitleBar once its view is loaded; from then on the layout
 * pass derives the page's top inset from the hairline under the bar. A theme change on a loaded
 * screen restyles the native views first and then sends the page a script. The buttons go back,
 * open the search or open the category picker, and the picker inherits the theme.
 */
#include "store/categories/LXStoreThemedWebViewController.h"

#include "platform/foundation/DeviceProfile.h"
#include "store/categories/LXStoreBarButtons.h"
#include "store/categories/LXStoreCategoryListViewController.h"
#include "store/search/LXStoreSearchViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Serves both as the localization key for the HUD and as the text kept in hudMessages_.
constexpr const char* kNetworkFailure = "Network failure";
constexpr double kTitleBarHeight = 44;
// Between the search and the category buttons: small phones, every larger device.
constexpr double kSearchButtonSpacingSmall = 24;
constexpr double kSearchButtonSpacing = 26;

}  // namespace

void LXStoreThemedWebViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  // Set even while the view is not loaded, so the controller's own style agrees with themeStyle_
  // from the start.
  set_lx_style(*this, dark() ? 1 : 0);
  // Without a view there is nothing to restyle and no script is sent; the native views pick up the
  // stored theme when updateAppearance() runs.
  if (!isViewLoaded()) return;
  updateAppearance();
  setNeedsStatusBarAppearanceUpdate();
  evaluate(lx_storePageThemeScript(dark()));
}

UIStatusBarStyle LXStoreThemedWebViewController::preferredStatusBarStyle() const {
  return dark() ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXStoreThemedWebViewController::updateAppearance() {
  // The base class goes first so that the theme colours applied below have the last word.
  LXWebViewController::updateAppearance();
  lx_storeApplyScreenTheme(*this, dark());
  applyTitleBarTheme();
}

void LXStoreThemedWebViewController::viewDidLayoutSubviews() {
  LXWebViewController::viewDidLayoutSubviews();
  // Until the title bar is installed, and while there is no web view, the insets set by the base
  // class stay in force.
  auto scrollView = titleBarSeparatorView_ && webView() ? webView()->scrollView() : nullptr;
  if (!scrollView) return;
  const UIEdgeInsets insets{barContentInsetTop(), 0, 0, 0};
  scrollView->setContentInset(insets);
  scrollView->setScrollIndicatorInsets(insets);
}

double LXStoreThemedWebViewController::barContentInsetTop() const {
  // Before the first layout the hairline has no frame yet; the shared bar's height stands in.
  Ref<UIView> root = titleBarSeparatorView_ ? titleBarSeparatorView_->superview() : nullptr;
  if (!root || CGRectIsEmpty(titleBarSeparatorView_->frame())) return LXWebViewController::barContentInsetTop();
  // The frame is in the root view's coordinates, so the bounds origin is taken off. With a
  // 20-point status bar, the 44-point bar and a hairline half a point thick, the inset is 64.5.
  return CGRectGetMaxY(titleBarSeparatorView_->frame()) - root->bounds().origin.y;
}

// Falls back to the shared bar while the screen's own is not installed.
Ref<UIView> LXStoreThemedWebViewController::alertBarTopBarView() {
  return titleBarOverlayView_ ? Ref<UIView>(titleBarOverlayView_) : bar();
}

// Needs a loaded view and runs once per screen. The order of the addSubview calls sets the
// stacking: blurred band, hairline, then the clear bar that carries title and buttons. Each view
// joins the hierarchy before its constraints are activated, because constraints between views need
// a common ancestor.
void LXStoreThemedWebViewController::installTitleBar() {
  // The shared bar gives way to the screen's own, whose band also lies behind the status bar.
  bar()->setHidden(true);
  UIView& root = *view();
  titleBarOverlayView_ = ZKBlurredBackgroundView::create();
  titleBarOverlayView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(titleBarOverlayView_);
  titleBarSeparatorView_ = ZKSeparatorView::create();
  titleBarSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleBarSeparatorView_->setSeparatorAxis(0);
  titleBarSeparatorView_->setSeparatorSizeClass(1);
  root.addSubview(titleBarSeparatorView_);
  titleBarView_ = UIView::create(CGRectZero);
  titleBarView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(titleBarView_);
  UIView& bar = *titleBarView_;
  auto guide = zk_topLayoutGuide(*this);
  // The bar hangs from the bottom of the top layout guide, while the band starts at the guide's
  // top and ends with the bar. Its height is therefore the guide's plus 44 and follows the status
  // bar without further code.
  zk_activateConstraints({
      zk_topAnchor(*titleBarOverlayView_)->constraintEqualToAnchor(guide->topAnchor()),
      zk_bottomAnchor(*titleBarOverlayView_)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(*titleBarOverlayView_)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(*titleBarOverlayView_)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(bar)->constraintEqualToAnchor(guide->bottomAnchor()),
      zk_heightAnchor(bar)->constraintEqualToConstant(kTitleBarHeight),
      zk_leadingAnchor(bar)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(bar)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarOverlayView_)),
      zk_leadingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
  });

  // The running device's values (a test may change the device between screens).
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  titleLabel_ = UILabel::create();
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleLabel_->setFont(zk_boldSystemFontOfSize(constants->sectionTitleFontSize()));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  bar.addSubview(titleLabel_);

  // The button handlers capture the screen weakly, since the screen owns the buttons and a strong
  // capture would form a cycle.
  Weak<LXStoreThemedWebViewController> weak = selfAs<LXStoreThemedWebViewController>();
  popButton_ = mountTitleBarButton(makePopButton());
  searchButton_ = mountTitleBarButton(lx_storeBarButton(LXScreenButtonRole::Search, selfAs<UIResponder>(),
                                                        "_didClickSearchButton:withEvent:", [weak] {
                                                          if (auto self = weak.lock()) self->_didClickSearchButton();
                                                        }));
  categoryButton_ = mountTitleBarButton(lx_storeBarButton(LXScreenButtonRole::Category, selfAs<UIResponder>(),
                                                          "_didClickCategoryButton:withEvent:", [weak] {
                                                            if (auto self = weak.lock()) self->_didClickCategoryButton();
                                                          }));

  const double inset = constants->pageInset();
  UILabel& title = *titleLabel_;
  // The title stays centred on the bar, so the nearer button limits its width on both sides. In a
  // 320-point bar with the search button starting at 220, the title has 60 points on each side of
  // the centre and is truncated beyond 120.
  zk_activateConstraints({
      zk_topAnchor(title)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(title)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_centerXAnchor(title)->constraintEqualToAnchor(zk_centerXAnchor(bar)),
      zk_leadingAnchor(*popButton_)->constraintEqualToAnchor(zk_leadingAnchor(bar), inset),
      zk_leadingAnchor(title)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(*popButton_)),
      zk_trailingAnchor(*categoryButton_)->constraintEqualToAnchor(zk_trailingAnchor(bar), -inset),
      zk_trailingAnchor(*searchButton_)->constraintEqualToAnchor(
          zk_leadingAnchor(*categoryButton_), -zk_deviceClassValue(kSearchButtonSpacingSmall, kSearchButtonSpacing)),
      zk_trailingAnchor(title)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(*searchButton_)),
  });
  // The hairline's colour gives it its thickness, which the first layout already needs.
  applyTitleBarTheme();
}

// Fixes only the vertical edges. The caller must still add a horizontal constraint, as
// installTitleBar does for its three buttons, or the position across stays ambiguous.
Ref<LXScreenImageButton> LXStoreThemedWebViewController::mountTitleBarButton(Ref<LXScreenImageButton> button) {
  UIView& bar = *titleBarView_;
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Required hugging and compression resistance keep the button at its natural width, so a long
  // title gives way instead.
  button->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  button->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
  bar.addSubview(button);
  zk_activateConstraints({zk_topAnchor(*button)->constraintEqualToAnchor(zk_topAnchor(bar)),
                          zk_bottomAnchor(*button)->constraintEqualToAnchor(zk_bottomAnchor(bar))});
  return button;
}

void LXStoreThemedWebViewController::applyTitleBarTheme() {
  // updateAppearance() may run before the bar exists. Once titleBarView_ is set, the code below
  // also expects the label, which installTitleBar creates later, so nothing in between may trigger
  // a restyle.
  if (!titleBarView_) return;
  titleBarOverlayView_->setStyle(dark() ? 1 : 0);
  titleBarSeparatorView_->setSeparatorColors({dark() ? UIColor::colorWithWhite(23.0 / 255.0, 1) : zk_lightGrayColor()});
  titleLabel_->setTextColor(dark() ? UIColor::colorWithWhite(149.0 / 255.0, 1) : zk_blackColor());
}

Ref<LXScreenImageButton> LXStoreThemedWebViewController::makePopButton() {
  Weak<LXStoreThemedWebViewController> weak = selfAs<LXStoreThemedWebViewController>();
  return lx_storeBarButton(LXScreenButtonRole::Pop, selfAs<UIResponder>(), "_didClickPopButton:withEvent:", [weak] {
    if (auto self = weak.lock()) self->lx_back();
  });
}

void LXStoreThemedWebViewController::_didClickSearchButton() {
  lx_storePresentModally(*this, LXStoreSearchViewController::create());
}

void LXStoreThemedWebViewController::presentCategoryList(std::optional<uint64_t> selectedCategoryID) {
  auto picker = LXStoreCategoryListViewController::create();
  // The theme goes in before the selection because setSelectedCategoryID loads the picker's view,
  // which then comes up in the right colours straight away.
  picker->setThemeStyle(themeStyle_);
  // Zero is passed on like any other id; only an empty optional leaves the picker without a
  // selection.
  if (selectedCategoryID) picker->setSelectedCategoryID(*selectedCategoryID);
  lx_storePresentModally(*this, picker);
}

void LXStoreThemedWebViewController::evaluate(const std::string& script) {
  // Recorded before the web view is checked, so a script appears in the list even when there is no
  // page to run it.
  evaluatedScripts_.push_back(script);
  if (webView()) webView()->eval(script);
}

void LXStoreThemedWebViewController::showNetworkFailure() {
  // The log keeps the untranslated key, which does not depend on the language; the HUD shows the
  // translation.
  hudMessages_.push_back(kNetworkFailure);
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(kNetworkFailure),
                                           dark() ? ZKThemeStyleDark : ZKThemeStyleLight);
}
