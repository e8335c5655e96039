/*
 * Lays a one-time guide over the reader: three side-by-side sections, each with a centred title
 * and summary, which a tap fades away. presentIfNeeded() decides whether to show it and
 * installInView() builds, pins and colours it. The tap handler removes it and then writes the user
 * default that shouldPresentIntroductionView() reads, which closes the circle. The section views
 * are made in setUp(), and the colour setters use them without a check, so setUp() has to run
 * first.
 */
#include "reader/screen/LXExtendedReaderIntroductionView.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKUIInterface.h"

// --- Section -----------------------------------------------------------------

Ref<_LXExtendedReaderIntroductionView_SectionView> _LXExtendedReaderIntroductionView_SectionView::initWithFrame(
    CGRect frame) {
  auto section = std::make_shared<_LXExtendedReaderIntroductionView_SectionView>(frame);
  // setUp() hands out a Ref to the section itself for its constraints, so it runs once make_shared
  // has given the object an owner, not in the constructor.
  section->setUp();
  return section;
}

void _LXExtendedReaderIntroductionView_SectionView::setUp() {
  // With interaction off, hit testing passes over the section and its labels, and a touch lands on
  // the overlay that carries the tap recognizer.
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  setOpaque(false);
  titleLabel_ = UILabel::create();
  titleLabel_->setFont(zk_systemFontOfSize(15));
  summaryLabel_ = UILabel::create();
  summaryLabel_->setFont(zk_boldSystemFontOfSize(16));
  for (const Ref<UILabel>& label : {titleLabel_, summaryLabel_}) {
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setLineBreakMode(NSLineBreakByTruncatingTail);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(label);
  }
  // Two invisible spacers centre the pair of labels vertically. They are hidden because they draw
  // nothing, yet hidden views still take part in Auto Layout.
  Ref<UIView> top = UIView::create(), bottom = UIView::create();
  for (const Ref<UIView>& spacer : {top, bottom}) {
    spacer->setUserInteractionEnabled(false);
    spacer->setHidden(true);
    spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(spacer);
  }
  std::vector<Ref<NSLayoutConstraint>> constraints;
  for (const Ref<UILabel>& label : {titleLabel_, summaryLabel_}) {
    constraints.push_back(NSLayoutConstraint::constraintWithItem(label, NSLayoutAttributeCenterX, NSLayoutRelationEqual,
                                                                 selfAs<UIView>(), NSLayoutAttributeCenterX, 1, 0));
  }
  const NSLayoutConstraint::Views views = {{"_titleLabel", titleLabel_},
                                           {"_summaryLabel", summaryLabel_},
                                           {"topLayoutGuideView", top},
                                           {"bottomLayoutGuideView", bottom}};
  // The spacers get equal heights and share what the labels leave. In a section 400 points high
  // with labels of 18 and 20 points, 400 - 18 - 4 - 20 = 358 remains, so each spacer is 179 high.
  for (const Ref<NSLayoutConstraint>& c : NSLayoutConstraint::constraintsWithVisualFormat(
           "V:|[topLayoutGuideView][_titleLabel]-4-[_summaryLabel][bottomLayoutGuideView(==topLayoutGuideView)]|", 0,
           {}, views))
    constraints.push_back(c);
  NSLayoutConstraint::activateConstraints(constraints);
}

// --- Overlay -----------------------------------------------------------------

bool LXExtendedReaderIntroductionView::shouldPresentIntroductionView() {
  // A key that was never written reads as false, so the guide is due on a fresh install.
  return !NSUserDefaults::standardUserDefaults()->boolForKey(kPresentedDefaultsKey);
}

Ref<LXExtendedReaderIntroductionView> LXExtendedReaderIntroductionView::initWithFrame(CGRect frame) {
  auto overlay = std::make_shared<LXExtendedReaderIntroductionView>(frame);
  overlay->setUp();
  return overlay;
}

void LXExtendedReaderIntroductionView::setUp() {
  setClipsToBounds(true);
  setOpaque(false);
  tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>();
  // The overlay owns its recognizer, so the recognizer never calls a gone overlay.
  tapGestureRecognizer_->addTarget("_handleTapGestureRecognizer:", [this](UIGestureRecognizer& recognizer) {
    handleTapGestureRecognizer(static_cast<UITapGestureRecognizer&>(recognizer));
  });
  // The touches of a recognized tap are still delivered to the view they hit instead of being
  // cancelled there.
  tapGestureRecognizer_->setCancelsTouchesInView(false);
  addGestureRecognizer(tapGestureRecognizer_);

  // Makes one section and adds it to the overlay, which must happen before the constraints below
  // are activated, as they need a common ancestor. The name picks the texts: "left" gives the key
  // "ext-reader-intro-view.left-section.title" and its "summary" twin.
  auto section = [this](const char* name) {
    Ref<_LXExtendedReaderIntroductionView_SectionView> made =
        _LXExtendedReaderIntroductionView_SectionView::initWithFrame(CGRectZero);
    const std::string prefix = std::string("ext-reader-intro-view.") + name + "-section.";
    made->titleLabel()->setText(lx_localizedString(prefix + "title"));
    made->summaryLabel()->setText(lx_localizedString(prefix + "summary"));
    made->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(made);
    return made;
  };
  leftSection_ = section("left");
  rightSection_ = section("right");
  centerSection_ = section("center");

  const NSLayoutConstraint::Views views = {
      {"_leftSection", leftSection_}, {"_centerSection", centerSection_}, {"_rightSection", rightSection_}};
  // The left section takes 0.3 of the overlay's width, the right one equals it and the centre
  // fills the rest: at 1000 points wide that is 300, 400 and 300.
  std::vector<Ref<NSLayoutConstraint>> constraints = {NSLayoutConstraint::constraintWithItem(
      leftSection_, NSLayoutAttributeWidth, NSLayoutRelationEqual, selfAs<UIView>(), NSLayoutAttributeWidth, 0.3, 0)};
  for (const char* format : {"H:|[_leftSection][_centerSection][_rightSection(==_leftSection)]|", "V:|[_leftSection]|",
                             "V:|[_rightSection]|", "V:|[_centerSection]|"}) {
    for (const Ref<NSLayoutConstraint>& c : NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views))
      constraints.push_back(c);
  }
  NSLayoutConstraint::activateConstraints(constraints);
}

Ref<LXExtendedReaderIntroductionView> LXExtendedReaderIntroductionView::presentIfNeeded(
    UIView& view, uint64_t themeStyleType, Weak<LXExtendedReaderIntroductionView>& introductionView) {
  // Two guards are needed, since the user default is written only after the fade has ended. Until
  // then the weak reference keeps a second overlay from being put over a living one. A nullptr
  // result means that nothing was added.
  if (!introductionView.expired() || !shouldPresentIntroductionView()) return nullptr;
  Ref<LXExtendedReaderIntroductionView> overlay = installInView(view, themeStyleType);
  // The caller's reference is weak, so the superview keeps the overlay alive and the reference
  // expires once the overlay is removed and released.
  introductionView = overlay;
  return overlay;
}

Ref<LXExtendedReaderIntroductionView> LXExtendedReaderIntroductionView::installInView(UIView& view,
                                                                                     uint64_t themeStyleType) {
  Ref<LXExtendedReaderIntroductionView> overlay = initWithFrame(CGRectZero);
  overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Added before the constraints are activated, because constraints between the overlay and its
  // superview need both in one view tree.
  view.addSubview(overlay);
  const NSLayoutConstraint::Views views = {{"introductionView", overlay}};
  for (const char* format : {"H:|[introductionView]|", "V:|[introductionView]|"})
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
  // Only style 1 takes the dark colours; any other value falls through to the light ones without
  // stopping.
  const bool dark = themeStyleType == 1;
  // Channel values on the 0 to 1 scale: 17 / 255 is about 0.067, a near-black, and 149 / 255 about
  // 0.584, a mid grey used for the text in both styles.
  const double k = 17 / 255.0, text = 149 / 255.0;
  overlay->setLeftAndRightSectionBackgroundColor(dark ? UIColor::colorWithWhite(0, 0.7)
                                                      : UIColor::colorWithRed(k, k, k, 0.95));
  overlay->setCenterSectionBackgroundColor(dark ? UIColor::colorWithWhite(0, 0.5) : UIColor::colorWithRed(k, k, k, 0.92));
  overlay->setLeftAndRightSectionTextColor(UIColor::colorWithRed(text, text, text, 1));
  overlay->setCenterSectionTextColor(UIColor::colorWithRed(text, text, text, 1));
  return overlay;
}

void LXExtendedReaderIntroductionView::setLeftAndRightSectionBackgroundColor(const Ref<UIColor>& color) {
  // Compares the references, not the colour values: an equal colour held in another object is
  // simply applied again.
  if (color == leftAndRightSectionBackgroundColor_) return;
  leftAndRightSectionBackgroundColor_ = color;
  leftSection_->setBackgroundColor(color);
  rightSection_->setBackgroundColor(color);
}

void LXExtendedReaderIntroductionView::setLeftAndRightSectionTextColor(const Ref<UIColor>& color) {
  if (color == leftAndRightSectionTextColor_) return;
  leftAndRightSectionTextColor_ = color;
  for (const auto& section : {leftSection_, rightSection_}) {
    section->titleLabel()->setTextColor(color);
    section->summaryLabel()->setTextColor(color);
  }
}

void LXExtendedReaderIntroductionView::setCenterSectionBackgroundColor(const Ref<UIColor>& color) {
  if (color == centerSectionBackgroundColor_) return;
  centerSectionBackgroundColor_ = color;
  centerSection_->setBackgroundColor(color);
}

void LXExtendedReaderIntroductionView::setCenterSectionTextColor(const Ref<UIColor>& color) {
  if (color == centerSectionTextColor_) return;
  centerSectionTextColor_ = color;
  centerSection_->titleLabel()->setTextColor(color);
  centerSection_->summaryLabel()->setTextColor(color);
}

void LXExtendedReaderIntroductionView::handleTapGestureRecognizer(UITapGestureRecognizer&) {
  // The completion runs after the fade, when the overlay may already be gone, so it holds a weak
  // reference and locks it. The animation block can use this directly because UIKit runs it before
  // animateWithDuration returns.
  Weak<LXExtendedReaderIntroductionView> weak = selfAs<LXExtendedReaderIntroductionView>();
  UIView::animateWithDuration(0.3, [this] { setAlpha(0); }, [weak](bool finished) {
    Ref<LXExtendedReaderIntroductionView> self = weak.lock();
    // An interrupted fade neither removes the overlay nor writes the default, so the guide counts
    // as seen only after a complete fade.
    if (!finished || !self) return;
    // Removal may drop the last other owner; the local Ref keeps the overlay alive to the end of
    // the block.
    self->removeFromSuperview();
    NSUserDefaults::standardUserDefaults()->setBool(true, kPresentedDefaultsKey);
  });
}
