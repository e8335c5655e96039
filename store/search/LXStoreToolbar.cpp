/*
 * Builds the toolbar of the store home and the store search: a search bar followed by either the
 * category button or the cancel button. Both buttons lie at the same trailing edge all the time;
 * status_ decides which one is opaque and which one the search bar ends at. Toolbars have to come
 * from create(), since the constructor adds no subviews. A change of status swaps one constraint
 * and then animates the layout and the fades together.
 */
#include "store/search/LXStoreToolbar.h"

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Applied to both hugging and compression resistance, so a button neither grows nor shrinks easily
// and the spare width is left to the search bar.
constexpr UILayoutPriority kStoreToolbarButtonHugging = 750;
constexpr double kStoreToolbarCategoryInset = 20;
constexpr double kStoreToolbarCancelFontSize = 15;
// Used twice, as the title's left inset and, negated, as the image's.
constexpr double kStoreToolbarCancelTitleGap = 5;

void holdStoreToolbarButton(UIView& button) {
  button.setContentHuggingPriority(kStoreToolbarButtonHugging, UILayoutConstraintAxisHorizontal);
  button.setContentCompressionResistancePriority(kStoreToolbarButtonHugging, UILayoutConstraintAxisHorizontal);
}

}  // namespace

Ref<_LXStoreToolbar_Button> _LXStoreToolbar_Button::create() { return std::make_shared<_LXStoreToolbar_Button>(); }

// UIButton leaves the title's insets out of its own size, so without this the inset title would
// lack room. The cancel button's left inset of 5 turns a width of 60 into 65; its height stays.
CGSize _LXStoreToolbar_Button::intrinsicContentSize() const {
  CGSize size = UIButton::intrinsicContentSize();
  const UIEdgeInsets insets = titleEdgeInsets();
  return {size.width + insets.left + insets.right, size.height + insets.top + insets.bottom};
}

Ref<LXStoreToolbar> LXStoreToolbar::create(CGRect frame) {
  auto toolbar = std::make_shared<LXStoreToolbar>(frame);
  // Runs after make_shared because the constraints need a shared reference to the toolbar itself.
  toolbar->buildSubviews();
  return toolbar;
}

LXStoreToolbar::LXStoreToolbar(CGRect frame) : UIView(frame) {}

void LXStoreToolbar::buildSubviews() {
  // Stretches in width, keeps its height.
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  const Ref<UIColor> blue = zk_blueColor();
  const Ref<UIColor> highlightedBlue = zk_highlightedColor(blue);
  const double pageInset = LXLayoutConstants::sharedConstants()->pageInset();

  searchBar_ = LXSearchBar::create();

  categoryButton_ = _LXStoreToolbar_Button::create();
  // The insets are part of the button's size: an icon 24 wide gives a button 64 wide, which also
  // makes it easier to hit.
  categoryButton_->setContentEdgeInsets({0, kStoreToolbarCategoryInset, 0, kStoreToolbarCategoryInset});
  const Ref<UIImage> category = UIImage::imageNamed("ic_category");
  categoryButton_->setImage(zk_tintedImageUsingColor(category, blue), UIControlStateNormal);
  categoryButton_->setImage(zk_tintedImageUsingColor(category, highlightedBlue), UIControlStateHighlighted);
  UIAccessibilitySetLabel(*categoryButton_, "Categories");
  holdStoreToolbarButton(*categoryButton_);

  cancellationButton_ = _LXStoreToolbar_Button::create();
  cancellationButton_->setContentEdgeInsets({0, pageInset, 0, pageInset});
  cancellationButton_->setTitleEdgeInsets({0, kStoreToolbarCancelTitleGap, 0, 0});
  // The title moves right and the image left, which opens the gap between them.
  cancellationButton_->setImageEdgeInsets({0, -kStoreToolbarCancelTitleGap, 0, 0});
  const std::string cancel = lx_localizedString("Cancel");
  const Ref<UIFont> bold = zk_boldSystemFontOfSize(kStoreToolbarCancelFontSize);
  // An attributed title brings its own colour, so each state needs a title of its own to change
  // colour when pressed.
  for (auto [state, colour] : {std::pair{UIControlStateNormal, blue}, {UIControlStateHighlighted, highlightedBlue}})
    cancellationButton_->setAttributedTitle(
        NSAttributedString::create(cancel, {{NSFontAttributeName, Ref<NSObject>(bold)},
                                            {NSForegroundColorAttributeName, Ref<NSObject>(colour)}}),
        state);
  const Ref<UIImage> close = UIImage::imageNamed("ic_close");
  cancellationButton_->setImage(zk_tintedImageUsingColor(close, blue), UIControlStateNormal);
  cancellationButton_->setImage(zk_tintedImageUsingColor(close, highlightedBlue), UIControlStateHighlighted);
  // The toolbar is built with the look of browsing: the category button opaque, this one
  // transparent.
  cancellationButton_->setAlpha(0);
  holdStoreToolbarButton(*cancellationButton_);

  for (const Ref<UIView>& view :
       {Ref<UIView>(searchBar_), Ref<UIView>(categoryButton_), Ref<UIView>(cancellationButton_)}) {
    // Otherwise the constraints made from the autoresizing mask would conflict with those below.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(view);
  }
  auto pin = [&](const Ref<UIView>& view, NSLayoutAttribute attribute, double constant = 0) {
    return NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelationEqual, selfAs<UIView>(), attribute,
                                                  1, constant);
  };
  std::vector<Ref<NSLayoutConstraint>> constraints = {pin(searchBar_, NSLayoutAttributeTop),
                                                      pin(searchBar_, NSLayoutAttributeBottom),
                                                      pin(searchBar_, NSLayoutAttributeLeading, pageInset)};
  // Both buttons share one place and overlap there. UIKit passes over a fully transparent view in
  // hit testing, so only the visible one gets touches.
  for (const Ref<UIView>& button : {Ref<UIView>(categoryButton_), Ref<UIView>(cancellationButton_)})
    for (auto attribute : {NSLayoutAttributeTop, NSLayoutAttributeBottom, NSLayoutAttributeTrailing})
      constraints.push_back(pin(button, attribute));
  NSLayoutConstraint::activateConstraints(constraints);
  // Comes after the subviews were added, since a constraint between two views needs a common
  // ancestor when it is activated.
  installSearchBarTrailingConstraint();
}

void LXStoreToolbar::installSearchBarTrailingConstraint() {
  // The old constraint goes first; with both active the search bar would have to end at two
  // buttons of different widths.
  if (searchBarTrailingConstraint_) searchBarTrailingConstraint_->setActive(false);
  const Ref<_LXStoreToolbar_Button>& button =
      status_ == LXStoreToolbarStatusBrowsing ? categoryButton_ : cancellationButton_;
  searchBarTrailingConstraint_ = NSLayoutConstraint::constraintWithItem(
      searchBar_, NSLayoutAttributeTrailing, NSLayoutRelationEqual, button, NSLayoutAttributeLeading, 1, 0);
  searchBarTrailingConstraint_->setActive(true);
}

void LXStoreToolbar::setStatus(LXStoreToolbarStatus status, bool animated) {
  if (status == status_) return;
  // Set before the constraint is installed, because installSearchBarTrailingConstraint picks the
  // button by it.
  status_ = status;
  installSearchBarTrailingConstraint();
  const bool browsing = status == LXStoreToolbarStatusBrowsing;
  UIView::animateWithDuration(animated ? kStatusDuration : 0, [this, browsing] {
    // The constraint was swapped outside the block, so this layout pass is what moves the search
    // bar's edge, and within the block the move is animated. Without animation the same block runs
    // with a duration of 0.
    layoutIfNeeded();
    categoryButton_->setAlpha(browsing ? 1 : 0);
    cancellationButton_->setAlpha(browsing ? 0 : 1);
  });
}

UIView* LXStoreToolbar::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIView::hitTest(point, event);
  // Touches on the toolbar's empty area pass through to what lies behind it; its subviews still
  // get theirs.
  return hit == this ? nullptr : hit;
}

void lx_installStoreToolbar(UIView& titleView, const Ref<LXStoreToolbar>& toolbar, const Ref<UIView>& hairline) {
  toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
  hairline->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleView.addSubview(toolbar);
  titleView.addSubview(hairline);
  const Ref<UIView> me = titleView.selfAs<UIView>();
  auto equal = [&](const Ref<UIView>& view, NSLayoutAttribute attribute) {
    return NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelationEqual, me, attribute, 1, 0);
  };
  // The toolbar is only centred vertically and takes its height from its content, which
  // buildSubviews gives the highest priority. The hairline is one pixel high: 1 / 2 = 0.5 points
  // on a screen of scale 2.
  NSLayoutConstraint::activateConstraints({
      equal(toolbar, NSLayoutAttributeLeading),
      equal(toolbar, NSLayoutAttributeTrailing),
      equal(toolbar, NSLayoutAttributeCenterY),
      equal(hairline, NSLayoutAttributeLeading),
      equal(hairline, NSLayoutAttributeTrailing),
      equal(hairline, NSLayoutAttributeBottom),
      NSLayoutConstraint::constraintWithItem(hairline, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                                             NSLayoutAttributeNotAnAttribute, 1, 1 / UIScreen::mainScreen()->scale()),
  });
}
