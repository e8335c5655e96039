/*
 * Builds the shelf's top bar once and then switches it between its modes by swapping one
 * constraint and three alphas. create() makes the object first and lays out its subviews second.
 * Both buttons stay in the hierarchy at the same trailing edge, so the status decides which one is
 * visible and which one the search bar ends at. A status change therefore stores the new value,
 * re-pins the search bar from it, and runs layout and fades together in one animation.
 */
#include "shell/shelf/LXShelfToolbar.h"

#include "app/LXNeighbours.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIAccessibility.h"
#include "shell/shelf/_LXShelfHoldFirm.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr UILayoutPriority kButtonHugging = 750;
constexpr double kTrashInset = 20;
constexpr double kCancelFontSize = 15;
constexpr double kCancelTitleGap = 5;
constexpr double kPlaceholderFontSize = 13;
constexpr const char* kSearchBarClassName = "LXSearchBar";

// The buttons keep their width; the search bar gives way.
void holdHorizontally(UIView& button) {
  button.setContentHuggingPriority(kButtonHugging, UILayoutConstraintAxisHorizontal);
  button.setContentCompressionResistancePriority(kButtonHugging, UILayoutConstraintAxisHorizontal);
}

}  // namespace

// The registered class is tried first. The placeholder key matters only on the fallback path,
// where the text is localized and styled here.
Ref<UISearchBar> lx_makeToolbarSearchBar(const std::string& placeholderKey) {
  if (Ref<UISearchBar> bar = LXNeighbours::make<UISearchBar>(kSearchBarClassName)) return bar;
  LXNeighbours::noteStandInAnswered(kSearchBarClassName);
  Ref<UISearchBar> bar = UISearchBar::create();
  // The toolbar's backdrop shows through around the field.
  bar->setBarTintColor(UIColor::clearColor());
  bar->searchField()->setAttributedPlaceholder(NSAttributedString::create(
      lx_localizedString(placeholderKey),
      {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(kPlaceholderFontSize))},
       {NSForegroundColorAttributeName, Ref<NSObject>(zk_grayColor())}}));
  return bar;
}

Ref<_LXShelfToolbar_Button> _LXShelfToolbar_Button::create() { return std::make_shared<_LXShelfToolbar_Button>(); }

// UIButton's own size leaves the title insets out, so a title moved by them would be short of
// room. With a left title inset of 5, a button measured at 60 points wide reports 65.
CGSize _LXShelfToolbar_Button::intrinsicContentSize() const {
  CGSize size = UIButton::intrinsicContentSize();
  const UIEdgeInsets insets = titleEdgeInsets();
  return {size.width + insets.left + insets.right, size.height + insets.top + insets.bottom};
}

Ref<LXShelfToolbar> LXShelfToolbar::create(CGRect frame) {
  auto toolbar = std::make_shared<LXShelfToolbar>(frame);
  toolbar->buildSubviews();
  return toolbar;
}

LXShelfToolbar::LXShelfToolbar(CGRect frame) : UIView(frame) {}

void LXShelfToolbar::buildSubviews() {
  const Ref<UIColor> blue = zk_blueColor();
  const Ref<UIColor> highlightedBlue = zk_highlightedColor(blue);
  const double pageInset = LXLayoutConstants::sharedConstants()->pageInset();
  lx_holdAsShelfToolbar(*this);

  searchBar_ = lx_makeToolbarSearchBar("Search books in shelf");

  modificationButton_ = _LXShelfToolbar_Button::create();
  modificationButton_->setContentEdgeInsets({0, kTrashInset, 0, kTrashInset});
  const Ref<UIImage> trash = UIImage::imageNamed("ic_trash");
  modificationButton_->setImage(zk_tintedImageUsingColor(trash, blue), UIControlStateNormal);
  modificationButton_->setImage(zk_tintedImageUsingColor(trash, highlightedBlue), UIControlStateHighlighted);
  holdHorizontally(*modificationButton_);
  // The trash icon starts editing.
  UIAccessibilitySetLabel(*modificationButton_, "Edit");

  cancellationButton_ = _LXShelfToolbar_Button::create();
  cancellationButton_->setContentEdgeInsets({0, pageInset, 0, pageInset});
  cancellationButton_->setTitleEdgeInsets({0, kCancelTitleGap, 0, 0});
  // The icon gets the opposite inset to the title, which opens a gap between them. Only the title
  // insets enter intrinsicContentSize(), so the button widens by 5 and the two values do not
  // cancel out.
  cancellationButton_->setImageEdgeInsets({0, -kCancelTitleGap, 0, 0});
  const std::string cancel = lx_localizedString("Cancel");
  const Ref<UIFont> bold = zk_boldSystemFontOfSize(kCancelFontSize);
  // An attributed title carries its own colour, so the highlighted state needs a separate string.
  for (auto [state, colour] : {std::pair{UIControlStateNormal, blue}, {UIControlStateHighlighted, highlightedBlue}})
    cancellationButton_->setAttributedTitle(
        NSAttributedString::create(cancel, {{NSFontAttributeName, Ref<NSObject>(bold)},
                                            {NSForegroundColorAttributeName, Ref<NSObject>(colour)}}),
        state);
  const Ref<UIImage> close = UIImage::imageNamed("ic_close");
  cancellationButton_->setImage(zk_tintedImageUsingColor(close, blue), UIControlStateNormal);
  cancellationButton_->setImage(zk_tintedImageUsingColor(close, highlightedBlue), UIControlStateHighlighted);
  // This matches the initial status_. setStatus() returns early for an unchanged status, so a
  // first call with Normal would not hide the button.
  cancellationButton_->setAlpha(0);
  holdHorizontally(*cancellationButton_);

  for (const Ref<UIView>& view : {Ref<UIView>(searchBar_), Ref<UIView>(modificationButton_),
                                  Ref<UIView>(cancellationButton_)}) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(view);
  }
  auto pin = [&](const Ref<UIView>& view, NSLayoutAttribute attribute, double constant = 0) {
    return NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelationEqual, selfAs<UIView>(), attribute,
                                                  1, constant);
  };
  // The search bar's trailing edge is missing from this list because it depends on the status;
  // installSearchBarTrailingConstraint() adds it below.
  std::vector<Ref<NSLayoutConstraint>> constraints = {
      pin(searchBar_, NSLayoutAttributeTop), pin(searchBar_, NSLayoutAttributeBottom),
      pin(searchBar_, NSLayoutAttributeLeading, pageInset)};
  // The buttons get no leading or width constraint: their width comes from the intrinsic size,
  // held by the priorities set above.
  for (const Ref<UIView>& button : {Ref<UIView>(modificationButton_), Ref<UIView>(cancellationButton_)})
    for (auto attribute : {NSLayoutAttributeTop, NSLayoutAttributeBottom, NSLayoutAttributeTrailing})
      constraints.push_back(pin(button, attribute));
  NSLayoutConstraint::activateConstraints(constraints);
  installSearchBarTrailingConstraint();
}

const Ref<_LXShelfToolbar_Button>& LXShelfToolbar::searchBarTrailingButton() const {
  return status_ == LXShelfToolbarStatusNormal ? modificationButton_ : cancellationButton_;
}

void LXShelfToolbar::installSearchBarTrailingConstraint() {
  // The old constraint must go first. With both active, the search bar would have to end at two
  // buttons of different widths at once.
  if (searchBarTrailingConstraint_) searchBarTrailingConstraint_->setActive(false);
  searchBarTrailingConstraint_ =
      NSLayoutConstraint::constraintWithItem(searchBar_, NSLayoutAttributeTrailing, NSLayoutRelationEqual,
                                             searchBarTrailingButton(), NSLayoutAttributeLeading, 1, 0);
  searchBarTrailingConstraint_->setActive(true);
}

void LXShelfToolbar::setStatus(LXShelfToolbarStatus status, bool animated) {
  if (status == status_) return;
  // The status is stored before the constraint is rebuilt, because searchBarTrailingButton() reads
  // it to pick the button.
  status_ = status;
  searchBar_->setUserInteractionEnabled(status != LXShelfToolbarStatusEditing);
  installSearchBarTrailingConstraint();
  UIView::animateWithDuration(animated ? kFadeDuration : 0, [this, status] {
    // Laying out inside the block makes the search bar's new width part of the animation;
    // otherwise it would jump at a later layout pass.
    layoutIfNeeded();
    searchBar_->setAlpha(status == LXShelfToolbarStatusEditing ? 0 : 1);
    modificationButton_->setAlpha(status == LXShelfToolbarStatusNormal ? 1 : 0);
    cancellationButton_->setAlpha(status == LXShelfToolbarStatusNormal ? 0 : 1);
  });
}

UIView* LXShelfToolbar::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIView::hitTest(point, event);
  // A hit on a subview passes through unchanged; only a hit on the toolbar itself turns into a
  // miss, so the search continues behind it.
  return hit == this ? nullptr : hit;
}
