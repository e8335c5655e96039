/*
 * Lays out a bar whose controls all exist from the start and are switched by transparency, not by
 * adding or removing views. Fixed constraints place the buttons once; only the search field's two
 * end constraints are swapped when the status changes. Status and mode together decide each
 * control's alpha, and an animated change runs layout and alphas in one block. The views sit in a
 * container that layoutSubviews keeps at the scroll view's bounds, so there is nothing to scroll.
 * Touches that hit no control are let through.
 */
#include "library/LXPurchasedToolbar.h"

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIAccessibility.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Above the 250 that UIKit gives views for hugging by default, so a view left at that default
// stretches before a button does.
constexpr UILayoutPriority kPurchasedButtonHugging = 750;
constexpr double kPurchasedCancelFontSize = 15;
constexpr double kPurchasedCancelTitleGap = 5;

// Tints one image twice, since the highlighted state needs its own picture. The inset goes on the
// left and right only and widens the area that takes touches. The label gives accessibility a name
// for a button that shows just an image.
Ref<_LXPurchasedToolbar_Button> makeImageButton(const char* imageName, double inset, const char* label) {
  auto button = _LXPurchasedToolbar_Button::create();
  button->setContentEdgeInsets({0, inset, 0, inset});
  const Ref<UIColor> blue = zk_blueColor();
  const Ref<UIImage> image = UIImage::imageNamed(imageName);
  button->setImage(zk_tintedImageUsingColor(image, blue), UIControlStateNormal);
  button->setImage(zk_tintedImageUsingColor(image, zk_highlightedColor(blue)), UIControlStateHighlighted);
  // The buttons keep their width; the search field gives way.
  button->setContentHuggingPriority(kPurchasedButtonHugging, UILayoutConstraintAxisHorizontal);
  button->setContentCompressionResistancePriority(kPurchasedButtonHugging, UILayoutConstraintAxisHorizontal);
  UIAccessibilitySetLabel(*button, label);
  return button;
}

}  // namespace

Ref<_LXPurchasedToolbar_Button> _LXPurchasedToolbar_Button::create() {
  return std::make_shared<_LXPurchasedToolbar_Button>();
}

// Use this rather than the constructor: without buildSubviews the container is null, and
// layoutSubviews dereferences it.
Ref<LXPurchasedToolbar> LXPurchasedToolbar::create(CGRect frame) {
  auto toolbar = std::make_shared<LXPurchasedToolbar>(frame);
  toolbar->buildSubviews();
  return toolbar;
}

LXPurchasedToolbar::LXPurchasedToolbar(CGRect frame) : UIScrollView(frame) {
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
  setBounces(false);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  // UIKit's tap on the status bar works only when a single scroll view on screen accepts it, so
  // this one declines and leaves it to the list.
  setScrollsToTop(false);
}

void LXPurchasedToolbar::buildSubviews() {
  const double pageInset = LXLayoutConstants::sharedConstants()->pageInset();
  const Ref<UIColor> blue = zk_blueColor();
  const Ref<UIColor> highlightedBlue = zk_highlightedColor(blue);

  // Constraints tied to a scroll view's own edges would describe its content area. The container
  // gives them a plain view to hold on to, and gets its own frame by hand in layoutSubviews.
  containerView_ = UIView::create();
  containerView_->setBackgroundColor(UIColor::clearColor());
  containerView_->setOpaque(false);
  addSubview(containerView_);

  searchBar_ = lx_makeToolbarSearchBar("Search owned books");
  backButton_ = makeImageButton("ic_back", pageInset, "Back");
  modificationButton_ = makeImageButton("ic_download", kModeButtonInset, "Download");
  cancellationButton_ = makeImageButton("ic_close", pageInset, "Cancel");
  // Left insets of +5 on the title and -5 on the image push the two apart. The button class counts
  // title insets in its width, so the title keeps its room.
  cancellationButton_->setTitleEdgeInsets({0, kPurchasedCancelTitleGap, 0, 0});
  cancellationButton_->setImageEdgeInsets({0, -kPurchasedCancelTitleGap, 0, 0});
  const std::string cancel = lx_localizedString("Cancel");
  const Ref<UIFont> bold = zk_boldSystemFontOfSize(kPurchasedCancelFontSize);
  // An attributed title carries its colour inside the string, so each state needs a string of its
  // own.
  for (auto [state, colour] : {std::pair{UIControlStateNormal, blue}, {UIControlStateHighlighted, highlightedBlue}})
    cancellationButton_->setAttributedTitle(
        NSAttributedString::create(cancel, {{NSFontAttributeName, Ref<NSObject>(bold)},
                                            {NSForegroundColorAttributeName, Ref<NSObject>(colour)}}),
        state);
  coverModeButton_ = makeImageButton("ic_cover_view", kModeButtonInset, "Covers");
  listModeButton_ = makeImageButton("ic_list_view", kModeButtonInset, "List");
  separatorView_ = ZKSeparatorView::create();
  separatorView_->setSeparatorAxis(1);
  separatorView_->setSeparatorSizeClass(1);
  separatorView_->setSeparatorColors({zk_lightGrayColor()});

  const Ref<UIView> container = containerView_;
  for (const Ref<UIView>& view :
       {Ref<UIView>(searchBar_), Ref<UIView>(backButton_), Ref<UIView>(modificationButton_),
        Ref<UIView>(cancellationButton_), Ref<UIView>(coverModeButton_), Ref<UIView>(listModeButton_),
        Ref<UIView>(separatorView_)}) {
    // Views must have left autoresizing and share the container before the constraints below are
    // activated; otherwise the constraints would conflict or lack a common ancestor.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(view);
  }
  auto relate = [](const Ref<UIView>& view, NSLayoutAttribute attribute, const Ref<UIView>& other,
                   NSLayoutAttribute otherAttribute, double constant = 0) {
    return NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelationEqual, other, otherAttribute, 1,
                                                  constant);
  };
  std::vector<Ref<NSLayoutConstraint>> constraints;
  // Six controls fill the bar's height, which gives them the largest touch area. The separator is
  // left out: it is centred with a height of 22, so a 44-point bar leaves 11 above and below it.
  for (const Ref<UIView>& view :
       {Ref<UIView>(searchBar_), Ref<UIView>(backButton_), Ref<UIView>(modificationButton_),
        Ref<UIView>(cancellationButton_), Ref<UIView>(coverModeButton_), Ref<UIView>(listModeButton_)})
    for (auto attribute : {NSLayoutAttributeTop, NSLayoutAttributeBottom})
      constraints.push_back(relate(view, attribute, container, attribute));
  constraints.push_back(relate(backButton_, NSLayoutAttributeLeading, container, NSLayoutAttributeLeading));
  // The download and cancel buttons share the trailing edge and overlap. Alpha decides which one
  // is there, and UIKit sends no touches to a fully transparent view.
  constraints.push_back(relate(modificationButton_, NSLayoutAttributeTrailing, container, NSLayoutAttributeTrailing));
  constraints.push_back(relate(cancellationButton_, NSLayoutAttributeTrailing, container, NSLayoutAttributeTrailing));
  constraints.push_back(
      relate(coverModeButton_, NSLayoutAttributeTrailing, modificationButton_, NSLayoutAttributeLeading));
  // The two mode buttons lie on the same centre for the same reason: at most one of them is
  // visible.
  constraints.push_back(relate(listModeButton_, NSLayoutAttributeCenterX, coverModeButton_, NSLayoutAttributeCenterX));
  constraints.push_back(
      relate(separatorView_, NSLayoutAttributeLeading, coverModeButton_, NSLayoutAttributeTrailing));
  constraints.push_back(relate(separatorView_, NSLayoutAttributeCenterY, container, NSLayoutAttributeCenterY));
  constraints.push_back(NSLayoutConstraint::constraintWithItem(separatorView_, NSLayoutAttributeHeight,
                                                               NSLayoutRelationEqual, nullptr,
                                                               NSLayoutAttributeNotAnAttribute, 1, kSeparatorHeight));
  NSLayoutConstraint::activateConstraints(constraints);
  // Kept apart from the fixed constraints because this pair depends on the status and is replaced
  // later.
  installSearchBarConstraints();

  // With the other alphas still at 1, this is the state applyAlphas would give for the normal
  // status and mode 0.
  cancellationButton_->setAlpha(0);
  coverModeButton_->setAlpha(0);
}

// Replaces the two constraints that hold the search field's ends, according to the current
// status_, which must be set before the call. The old pair is switched off first, because both
// pairs active at once would contradict each other. On the first call there is no old pair.
void LXPurchasedToolbar::installSearchBarConstraints() {
  if (searchBarLeadingConstraint_) searchBarLeadingConstraint_->setActive(false);
  if (searchBarTrailingConstraint_) searchBarTrailingConstraint_->setActive(false);
  const Ref<UIView> container = containerView_;
  // Normally the field runs from the back button to the mode button. Both other statuses take the
  // second branch, from the page inset to the cancel button; while editing the field is placed
  // there but transparent.
  if (status_ == LXPurchasedToolbarStatusNormal) {
    searchBarLeadingConstraint_ = NSLayoutConstraint::constraintWithItem(
        searchBar_, NSLayoutAttributeLeading, NSLayoutRelationEqual, backButton_, NSLayoutAttributeTrailing, 1, 0);
    searchBarTrailingConstraint_ = NSLayoutConstraint::constraintWithItem(
        searchBar_, NSLayoutAttributeTrailing, NSLayoutRelationEqual, coverModeButton_, NSLayoutAttributeLeading, 1, 0);
  } else {
    searchBarLeadingConstraint_ = NSLayoutConstraint::constraintWithItem(
        searchBar_, NSLayoutAttributeLeading, NSLayoutRelationEqual, container, NSLayoutAttributeLeading, 1,
        LXLayoutConstants::sharedConstants()->pageInset());
    searchBarTrailingConstraint_ =
        NSLayoutConstraint::constraintWithItem(searchBar_, NSLayoutAttributeTrailing, NSLayoutRelationEqual,
                                               cancellationButton_, NSLayoutAttributeLeading, 1, 0);
  }
  searchBarLeadingConstraint_->setActive(true);
  searchBarTrailingConstraint_->setActive(true);
}

// Derives the whole picture from status_ and mode_. Normal with mode 0 shows back, field, list
// button, separator and download; editing shows cancel alone; searching shows the field and
// cancel.
void LXPurchasedToolbar::applyAlphas() {
  const bool normal = status_ == LXPurchasedToolbarStatusNormal;
  backButton_->setAlpha(normal ? 1 : 0);
  searchBar_->setAlpha(status_ == LXPurchasedToolbarStatusEditing ? 0 : 1);
  coverModeButton_->setAlpha(normal && mode_ == 1 ? 1 : 0);
  listModeButton_->setAlpha(normal && mode_ == 0 ? 1 : 0);
  separatorView_->setAlpha(normal ? 1 : 0);
  modificationButton_->setAlpha(normal ? 1 : 0);
  cancellationButton_->setAlpha(normal ? 0 : 1);
}

// Stores the status, swaps the field's constraints and then moves to the new picture at once or
// over 0.3 seconds.
void LXPurchasedToolbar::setStatus(uint64_t status, bool animated) {
  if (status == status_) return;
  status_ = status;
  searchBar_->setUserInteractionEnabled(status != LXPurchasedToolbarStatusEditing);
  installSearchBarConstraints();
  if (!animated) {
    layoutIfNeeded();
    applyAlphas();
    return;
  }
  UIView::animateWithDuration(kAnimationDuration, [this] {
    // The constraints were swapped before the block; laying out inside it turns the change of
    // frames into an animation.
    layoutIfNeeded();
    applyAlphas();
  });
}

// Needs no layout, since both mode buttons occupy one place. Outside the normal status both stay
// hidden, but the mode is remembered and applyAlphas uses it on the return to normal. A mode other
// than 0 or 1 would show neither button.
void LXPurchasedToolbar::setMode(uint64_t mode, bool animated) {
  if (mode == mode_) return;
  mode_ = mode;
  auto change = [this] {
    const bool normal = status_ == LXPurchasedToolbarStatusNormal;
    coverModeButton_->setAlpha(normal && mode_ == 1 ? 1 : 0);
    listModeButton_->setAlpha(normal && mode_ == 0 ? 1 : 0);
  };
  if (!animated) {
    change();
    return;
  }
  UIView::animateWithDuration(kAnimationDuration, change);
}

void LXPurchasedToolbar::layoutSubviews() {
  UIScrollView::layoutSubviews();
  // Content exactly as large as the bounds leaves no scroll range.
  setContentSize(bounds().size);
  containerView_->setFrame(bounds());
}

// Null for the bar or its container makes UIKit go on to the views underneath; a hit on a control
// is returned unchanged.
UIView* LXPurchasedToolbar::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIScrollView::hitTest(point, event);
  return hit == this || hit == containerView_.get() ? nullptr : hit;
}
