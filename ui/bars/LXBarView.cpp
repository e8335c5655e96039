/*
 * Builds a navigation bar out of layout constraints and keeps hold of those that change later.
 * create() runs build() once, which makes the backdrop, the status bar strip, the content guide
 * and the bottom line; after that the setters edit constants, swap views or recolour. The side
 * views and the title hang on the content guide, so moving the guide moves them too. The title's
 * constraint on each side depends on both the title and the side view there, so it is remade when
 * either changes, and the views can be set in any order.
 */
#include "ui/bars/LXBarView.h"

#include "platform/uikit/UILabel.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/LXIconButton.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"

namespace {

// Room kept between a title and the side views.
constexpr double kTitleGap = 5;

bool isLabel(const UIView* view) { return dynamic_cast<const UILabel*>(view) != nullptr; }

}  // namespace

// The protected Token keeps code outside the class from constructing a bar directly and so
// skipping build(), without which the setters would dereference null pointers.
Ref<LXBarView> LXBarView::create(CGRect frame) {
  auto bar = std::make_shared<LXBarView>(Token{}, frame);
  bar->build();
  return bar;
}

LXBarView::LXBarView(Token, CGRect frame) : UIView(frame) {}

void LXBarView::build() {
  // Added first so that it lies behind everything the bar gets later.
  backgroundView_ = ZKBlurredBackgroundView::create();
  backgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(backgroundView_);
  zk_activateConstraints({
      zk_topAnchor(*backgroundView_)->constraintEqualToAnchor(zk_topAnchor(*this)),
      zk_leadingAnchor(*backgroundView_)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
      zk_trailingAnchor(*backgroundView_)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
      zk_bottomAnchor(*backgroundView_)->constraintEqualToAnchor(zk_bottomAnchor(*this)),
  });

  statusBarView_ = UIView::create();
  // A touch on the strip has to fall through to the bar, which hitTest then turns into no hit.
  statusBarView_->setUserInteractionEnabled(false);
  statusBarView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(statusBarView_);
  // Kept in a member because setStatusBarHeight moves the strip's bottom, and with it the content
  // guide, through this one constant.
  statusBarHeightConstraint_ = zk_heightAnchor(*statusBarView_)->constraintEqualToConstant(statusBarHeight_);
  zk_activateConstraints({
      zk_topAnchor(*statusBarView_)->constraintEqualToAnchor(zk_topAnchor(*this)),
      zk_leadingAnchor(*statusBarView_)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
      zk_trailingAnchor(*statusBarView_)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
      statusBarHeightConstraint_,
  });

  contentGuide_ = ZKLayoutGuide::create();
  zk_addLayoutGuide(*this, contentGuide_);
  guideTop_ = contentGuide_->topAnchor()->constraintEqualToAnchor(zk_bottomAnchor(*statusBarView_), contentInsets_.top);
  guideLeading_ = contentGuide_->leadingAnchor()->constraintEqualToAnchor(zk_leadingAnchor(*this), contentInsets_.left);
  guideTrailing_ =
      contentGuide_->trailingAnchor()->constraintEqualToAnchor(zk_trailingAnchor(*this), -contentInsets_.right);
  // The guide ends at the bar's bottom, not at a height of its own, so the content area is what
  // the bar's frame leaves under the strip.
  guideBottom_ = contentGuide_->bottomAnchor()->constraintEqualToAnchor(zk_bottomAnchor(*this), -contentInsets_.bottom);
  zk_activateConstraints({guideTop_, guideLeading_, guideTrailing_, guideBottom_});

  bottomLine_ = ZKSeparatorView::create();
  bottomLine_->setSeparatorAxis(0);
  bottomLine_->setSeparatorSizeClass(1);
  bottomLine_->setHidden(true);
  bottomLine_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(bottomLine_);
  // No height is set here, so the thickness has to come from the separator itself.
  zk_activateConstraints({
      zk_bottomAnchor(*bottomLine_)->constraintEqualToAnchor(zk_bottomAnchor(*this)),
      zk_leadingAnchor(*bottomLine_)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
      zk_trailingAnchor(*bottomLine_)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
  });

  setClipsToBounds(true);
  // Has to come after backgroundView_ is made, since the override below uses it. A new bar starts
  // transparent with its backdrop hidden.
  setBackgroundColor(UIColor::clearColor());
}

void LXBarView::setStatusBarHeight(double height) {
  if (height == statusBarHeight_) return;
  statusBarHeight_ = height;
  statusBarHeightConstraint_->setConstant(height);
}

void LXBarView::setContentInsets(UIEdgeInsets insets) {
  if (insets == contentInsets_) return;
  contentInsets_ = insets;
  guideTop_->setConstant(insets.top);
  guideLeading_->setConstant(insets.left);
  // Offsets count rightwards and downwards, so the right and bottom insets are negated: a right
  // inset of 15 gives the constant -15 and ends the guide 15 points inside the bar.
  guideTrailing_->setConstant(-insets.right);
  guideBottom_->setConstant(-insets.bottom);
}

void LXBarView::placeSideView(const Ref<UIView>& view, bool left) {
  // The size is read once and fixed as constants, so the view must have its final size before it
  // is set; resizing its bounds afterwards does not change the constraints.
  CGSize size = view->bounds().size;
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(view);
  zk_activateConstraints({
      zk_centerYAnchor(*view)->constraintEqualToAnchor(contentGuide_->centerYAnchor()),
      left ? zk_leadingAnchor(*view)->constraintEqualToAnchor(contentGuide_->leadingAnchor())
           : zk_trailingAnchor(*view)->constraintEqualToAnchor(contentGuide_->trailingAnchor()),
      zk_widthAnchor(*view)->constraintEqualToConstant(size.width),
      zk_heightAnchor(*view)->constraintEqualToConstant(size.height),
  });
  // An icon button takes touches out to the bar's edge and 5 points towards the title.
  if (auto* button = dynamic_cast<LXIconButton*>(view.get())) {
    // Negative insets enlarge the touch area. With a left inset of 15, a left button 37 points
    // wide gets -15 and -5 and answers over 15 + 37 + 5 = 57 points.
    button->setHitTestInsets(left ? UIEdgeInsets{0, -contentInsets_.left, 0, -kTitleGap}
                                  : UIEdgeInsets{0, -kTitleGap, 0, -contentInsets_.right});
  }
}

void LXBarView::setLeftView(const Ref<UIView>& view) {
  if (view == leftView_) return;
  if (leftView_) leftView_->removeFromSuperview();
  if (view) placeSideView(view, true);
  // Must be stored before the title's constraint is remade, because updateTitleLeftConstraint
  // reads leftView_ to choose the edge. With null the title goes back to the guide's own edge.
  leftView_ = view;
  if (titleView_) updateTitleLeftConstraint();
}

void LXBarView::setRightView(const Ref<UIView>& view) {
  if (view == rightView_) return;
  if (rightView_) rightView_->removeFromSuperview();
  if (view) placeSideView(view, false);
  rightView_ = view;
  if (titleView_) updateTitleRightConstraint();
}

// Needs a title view, which it dereferences; the callers check for one. With a left inset of 15
// and a left view 37 wide, that view ends at 52, so a label starts at 57 or later and any other
// title exactly at 57. Without a left view the gap is 0 and the limit is 15.
void LXBarView::updateTitleLeftConstraint() {
  if (titleLeft_) zk_setActive(titleLeft_, false);
  Ref<ZKLayoutXAxisAnchor> title = zk_leadingAnchor(*titleView_);
  Ref<ZKLayoutXAxisAnchor> edge = leftView_ ? zk_trailingAnchor(*leftView_) : contentGuide_->leadingAnchor();
  double gap = leftView_ ? kTitleGap : 0;
  titleLeft_ = isLabel(titleView_.get()) ? title->constraintGreaterThanOrEqualToAnchor(edge, gap)
                                         : title->constraintEqualToAnchor(edge, gap);
  zk_setActive(titleLeft_, true);
  titleConstraints_.push_back(titleLeft_);
}

void LXBarView::updateTitleRightConstraint() {
  if (titleRight_) zk_setActive(titleRight_, false);
  Ref<ZKLayoutXAxisAnchor> title = zk_trailingAnchor(*titleView_);
  Ref<ZKLayoutXAxisAnchor> edge = rightView_ ? zk_leadingAnchor(*rightView_) : contentGuide_->trailingAnchor();
  // Negative because the title ends before the edge. In a bar 320 wide with a right inset of 15
  // and a right view 37 wide, that view starts at 268 and the title ends at 263 at most.
  double gap = rightView_ ? -kTitleGap : 0;
  titleRight_ = isLabel(titleView_.get()) ? title->constraintLessThanOrEqualToAnchor(edge, gap)
                                          : title->constraintEqualToAnchor(edge, gap);
  zk_setActive(titleRight_, true);
  titleConstraints_.push_back(titleRight_);
}

void LXBarView::setTitleView(const Ref<UIView>& view) {
  if (view == titleView_) return;
  zk_deactivateConstraints(titleConstraints_);
  titleConstraints_.clear();
  // Forgotten here so that the update methods below do not take the old title's constraints for
  // the new one's.
  titleLeft_ = titleRight_ = nullptr;
  if (titleView_) titleView_->removeFromSuperview();
  titleView_ = view;
  if (!view) return;
  // Read before constraints take over the layout; a title that is not a label keeps this height.
  double height = view->bounds().size.height;
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(view);
  // A label is only centred, and the side constraints act as limits on it. Another title needs no
  // horizontal centring, because its two side constraints are equalities that settle both its
  // position and its width.
  if (isLabel(view.get())) {
    titleConstraints_ = {
        zk_centerXAnchor(*view)->constraintEqualToAnchor(contentGuide_->centerXAnchor()),
        zk_centerYAnchor(*view)->constraintEqualToAnchor(contentGuide_->centerYAnchor()),
    };
  } else {
    titleConstraints_ = {
        zk_centerYAnchor(*view)->constraintEqualToAnchor(contentGuide_->centerYAnchor()),
        zk_heightAnchor(*view)->constraintEqualToConstant(height),
    };
  }
  zk_activateConstraints(titleConstraints_);
  updateTitleLeftConstraint();
  updateTitleRightConstraint();
}

void LXBarView::setShowsBottomLine(bool shows) {
  if (shows == showsBottomLine_) return;
  showsBottomLine_ = shows;
  bottomLine_->setHidden(!shows);
}

Ref<UIColor> LXBarView::statusBarBackgroundColor() const { return statusBarView_->backgroundColor(); }

void LXBarView::setStatusBarBackgroundColor(Ref<UIColor> color) { statusBarView_->setBackgroundColor(std::move(color)); }

Ref<UIColor> LXBarView::bottomLineColor() const {
  const auto& colors = bottomLine_->separatorColors();
  if (colors.empty()) return nullptr;
  // The separator holds each colour either as a UIColor or as a CGColor; the second kind is
  // wrapped so that callers get one type.
  if (const auto* color = std::get_if<Ref<UIColor>>(&colors.front())) return *color;
  return UIColor::colorWithCGColor(std::get<CGColor>(colors.front()));
}

void LXBarView::setBottomLineColor(Ref<UIColor> color) {
  if (color) {
    bottomLine_->setSeparatorColors({std::move(color)});
  } else {
    // An empty list stands for no colour, which bottomLineColor() reads back as null.
    bottomLine_->setSeparatorColors({});
  }
}

// The calls qualified with UIView:: paint the bar itself; unqualified they would call this
// override again. For a light colour the bar stays clear and hands the colour to the backdrop,
// which takes from it only whether it is dark, so the exact shade is not what shows.
void LXBarView::setBackgroundColor(Ref<UIColor> color) {
  if (!color || zk_isClearColor(*color)) {
    backgroundView_->setHidden(true);
    UIView::setBackgroundColor(UIColor::clearColor());
  } else if (zk_isLightColor(*color)) {
    backgroundView_->setHidden(false);
    backgroundView_->setBackgroundColor(color);
    UIView::setBackgroundColor(UIColor::clearColor());
  } else {
    backgroundView_->setHidden(true);
    UIView::setBackgroundColor(std::move(color));
  }
}

UIView* LXBarView::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIView::hitTest(point, event);
  return hit == this ? nullptr : hit;
}
