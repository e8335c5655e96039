/*
 * Runs the modal category picker: it hosts the two-list picker view under a title bar and turns a
 * picked category into a pushed screen. Theme and selection can both be set before the screen is
 * shown; the theme waits in a field until viewDidLoad applies it, while a selection makes the view
 * load at once. Layout then moves the lists' content below the bar. A pick comes back through the
 * delegate method, which builds the next screen by route name, hands it the theme and leaves the
 * push to the root container.
 */
#include "store/categories/LXStoreCategoryListViewController.h"

#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/uikit/UIDevice.h"
#include "shell/root/LXRootViewController.h"
#include "store/categories/LXStoreCategoryIndexViewController.h"
#include "store/works_list/LXStoreWorksListViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXScreenTitleBar.h"
#include "web/router/LXRouteScreens.h"

namespace {

constexpr const char* kCategoryListTitleKey = "LXStoreCategoryListViewController.titleLabel.text";

}  // namespace

Ref<LXStoreCategoryListViewController> LXStoreCategoryListViewController::create() {
  return std::make_shared<LXStoreCategoryListViewController>();
}

LXStoreCategoryListViewController::LXStoreCategoryListViewController() {
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) setModalPresentationStyle(UIModalPresentationFormSheet);
}

// Tests isViewLoaded() first, because asking for view() would load the screen just to read a
// value.
uint64_t LXStoreCategoryListViewController::selectedCategoryID() const {
  return isViewLoaded() && storeCategoryListView_ ? storeCategoryListView_->selectedCategoryID()
                                                  : LXStoreCategoryListView::kNoCategoryID;
}

void LXStoreCategoryListViewController::setSelectedCategoryID(uint64_t categoryID) {
  // Loaded and laid out first: the picker scrolls its lists to the selection by their size and insets.
  view()->layoutIfNeeded();
  // storeCategoryListView_ is created in viewDidLoad, so this dereference relies on the view()
  // call above having loaded the view.
  storeCategoryListView_->setSelectedCategoryID(categoryID);
}

void LXStoreCategoryListViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto root = view();
  storeCategoryListView_ = LXStoreCategoryListView::create(root->bounds());
  // Held weakly: this controller owns the picker view, and a strong reference back would keep both
  // alive.
  storeCategoryListView_->setDelegate(Weak<LXStoreCategoryListViewDelegate>(selfAs<LXStoreCategoryListViewController>()));
  // The lists scroll under the translucent bar.
  root->insertSubviewAtIndex(storeCategoryListView_, 0);
  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString(kCategoryListTitleKey));
  root->addSubview(titleBar_);
  cancellationButton_ = LXScreenImageButton::create(LXScreenButtonRole::Cancellation);
  Weak<LXStoreCategoryListViewController> weak = selfAs<LXStoreCategoryListViewController>();
  cancellationButton_->addTarget(cancellationButton_, "_didClickCancellationButton:withEvent:",
                                 UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) popOrDismiss(*self);
                                 });
  titleBar_->setLeftButton(cancellationButton_);
  // Applies a theme that was set before loading, when themeStyleDidChange() returned early. It has
  // to come after titleBar_ is created, since it dereferences it.
  themeStyleDidChange();
}

void LXStoreCategoryListViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect bounds = view()->bounds();
  titleBar_->placeInScreen(bounds.size.width, lx_statusBarHeight(*this));
  storeCategoryListView_->setFrame(bounds);
  // The inset is the bar's bottom edge measured from the top of the bounds: a bar ending at 64
  // over bounds starting at 0 gives 64. The picker itself still fills the whole view.
  UIEdgeInsets insets{CGRectGetMaxY(titleBar_->frame()) - CGRectGetMinY(bounds), 0, 0, 0};
  for (const auto& list : {storeCategoryListView_->collectionView(), storeCategoryListView_->secondLevelCollectionView()}) {
    list->setContentInset(insets);
    list->setScrollIndicatorInsets(insets);
  }
}

void LXStoreCategoryListViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  themeStyleDidChange();
}

void LXStoreCategoryListViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

// Null parameters leave the current theme alone. With parameters the theme is always set again:
// "theme" 1 gives dark, while 2, a missing value or an unreadable one gives light.
void LXStoreCategoryListViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  if (!params) return;
  uint64_t theme = 0;
  const bool read = zk_scanUnsignedIntegerValue(params->dictionaryByRemovingMultipleValues(), &theme, "theme");
  setThemeStyle(read && theme == 1 ? ZKThemeStyleDark : ZKThemeStyleLight);
}

void LXStoreCategoryListViewController::themeStyleDidChange() {
  // view() below would load the screen too early; viewDidLoad calls this method again once the
  // views exist.
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_ == ZKThemeStyleDark ? ZKThemeStyleDark : ZKThemeStyleLight);
  setNeedsStatusBarAppearanceUpdate();
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
}

void LXStoreCategoryListViewController::storeCategoryListView_didSelectCategory(LXStoreCategoryListView&,
                                                                                const Ref<LXStoreCategory>& category) {
  // The id travels differently on the two routes: category 12 with a landing page is passed as
  // categoryID 12, without one as parameters holding type "kind" and id 12.
  Ref<UIViewController> screen =
      category->hasCategoryIndex()
          ? LXRouteScreens::make("LXStoreCategoryIndexViewController", "initWithCategoryID:",
                                 Value::dictionary({{"categoryID", Value(static_cast<unsigned long long>(category->categoryID()))}}))
          : LXRouteScreens::make("LXStoreWorksListViewController", "initWithParameters:",
                                 Value::dictionary({{"parameters",
                                                     Value::dictionary({{"type", "kind"},
                                                                        {"id", Value(static_cast<unsigned long long>(
                                                                                   category->categoryID()))}})}}));
  if (!screen) return;
  // The theme is handed over before the push, so the new screen has it when it is put on show.
  if (auto landing = std::dynamic_pointer_cast<LXStoreCategoryIndexViewController>(screen))
    landing->setThemeStyle(themeStyle_);
  else if (auto list = std::dynamic_pointer_cast<LXStoreWorksListViewController>(screen))
    list->setThemeStyle(themeStyle_);
  // The root container dismisses this screen first and pushes on the tab below.
  if (auto root = lx_rootViewController(*this)) root->lx_pushViewController(screen, true);
}
