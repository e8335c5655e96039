/*
 * Offers a list of activities for some items, carries out the one chosen and reports the outcome.
 * loadView() turns the available types into buttons that lead to performActivityOfType(), with a
 * Cancel button outside the pad layout. Choosing and cancelling share done_, so the first of them
 * to take effect shuts out the rest. The sheet is dismissed first, and the activity's work or the
 * report follows from the dismissal's completion block.
 */
#include "platform/uikit/UIActivityViewController.h"

#include <algorithm>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kRowHeight = 57;
constexpr double kMargin = 8;
constexpr double kActivityPopoverWidth = 304;

struct BuiltIn {
  const char* type;
  const char* title;
};
// The order here is the order of the rows; application activities come after these.
constexpr BuiltIn kBuiltIns[] = {
    {UIActivityTypeCopyToPasteboard, "Copy"},
    {UIActivityTypeMail, "Mail"},
    {UIActivityTypeMessage, "Message"},
    {UIActivityTypePrint, "Print"},
};

bool isPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

void UIActivity::activityDidFinish(bool completed) {
  // The handler is moved out and cleared before it runs, so a second call does nothing and
  // whatever the handler captured is let go afterwards.
  auto handler = std::move(finished_);
  finished_ = nullptr;
  if (handler) handler(completed);
}

Ref<UIActivityViewController> UIActivityViewController::create(std::vector<Ref<NSObject>> items,
                                                               std::vector<Ref<UIActivity>> applicationActivities) {
  auto sheet = std::make_shared<UIActivityViewController>();
  sheet->initWithActivityItems(std::move(items), std::move(applicationActivities));
  return sheet;
}

void UIActivityViewController::initWithActivityItems(std::vector<Ref<NSObject>> items,
                                                     std::vector<Ref<UIActivity>> applicationActivities) {
  items_ = std::move(items);
  activities_ = std::move(applicationActivities);
  // The idiom decides between popover and full-screen overlay here, and loadView() asks isPad()
  // again for the matching layout; the two must agree.
  setModalPresentationStyle(isPad() ? UIModalPresentationPopover : UIModalPresentationOverFullScreen);
}

void UIActivityViewController::setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }

bool UIActivityViewController::offers(const UIActivity& activity) const {
  std::string type = activity.activityType();
  // An activity with an empty type cannot be excluded by type; only its own answer about the items
  // counts.
  if (!type.empty() && std::find(excluded_.begin(), excluded_.end(), type) != excluded_.end()) return false;
  return activity.canPerformWithActivityItems(items_);
}

// Built-in types are filtered by exclusion alone, while application activities must also accept
// the items.
std::vector<std::string> UIActivityViewController::availableActivityTypes() const {
  std::vector<std::string> types;
  for (const BuiltIn& b : kBuiltIns)
    if (std::find(excluded_.begin(), excluded_.end(), b.type) == excluded_.end()) types.push_back(b.type);
  for (const Ref<UIActivity>& a : activities_)
    if (offers(*a)) types.push_back(a->activityType());
  return types;
}

bool UIActivityViewController::performActivityOfType(const std::string& type) {
  requireMainThread("UIActivityViewController::performActivityOfType");
  if (done_) return false;
  std::vector<std::string> offered = availableActivityTypes();
  // Refused before done_ is set, so asking for a type not on offer leaves the sheet usable.
  if (std::find(offered.begin(), offered.end(), type) == offered.end()) return false;
  // Set before activityWasChosen() and the dismissal, so a call made from within either cannot
  // choose or cancel again.
  done_ = true;
  performed_.push_back(type);
  // The blocks below capture this strong reference, which keeps the sheet alive until the outcome
  // has been reported.
  Ref<UIActivityViewController> self = selfAs<UIActivityViewController>();
  activityWasChosen(type);
  auto activity = std::find_if(activities_.begin(), activities_.end(),
                               [&](const Ref<UIActivity>& a) { return a->activityType() == type && offers(*a); });
  // No application activity has the type, so it is a built-in: activityWasChosen() above has been
  // told, and it is reported as completed once the sheet is dismissed.
  if (activity == activities_.end()) {
    dismissViewControllerAnimated(true, [self, type] { self->report(type, true); });
    return true;
  }
  Ref<UIActivity> chosen = *activity;
  // The report for an application activity comes from activityDidFinish(), not from this method.
  // The handler holds the sheet and the sheet holds the activity, a cycle that lasts until the
  // activity finishes.
  chosen->setFinishHandler([self, type](bool completed) { self->report(type, completed); });
  chosen->prepareWithActivityItems(items_);
  // Fetched while the sheet is still up, for use in the block that runs after its dismissal.
  Ref<UIViewController> presenter = activityPresenter();
  // An activity with a view controller of its own has it presented in the sheet's place; one
  // without is told to perform.
  if (Ref<UIViewController> carrier = chosen->activityViewController()) {
    dismissViewControllerAnimated(true, [presenter, carrier] {
      if (presenter) presenter->presentViewController(carrier, true);
    });
  } else {
    dismissViewControllerAnimated(true, [chosen] { chosen->performActivity(); });
  }
  return true;
}

void UIActivityViewController::cancel() {
  if (done_) return;
  done_ = true;
  Ref<UIActivityViewController> self = selfAs<UIActivityViewController>();
  // A cancel is reported as an empty type with completed false.
  dismissViewControllerAnimated(true, [self] { self->report("", false); });
}

void UIActivityViewController::report(const std::string& type, bool completed) {
  // Taken out before the call, so the completion runs at most once and may safely set a new one.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(type, completed, {}, nullptr);
}

void UIActivityViewController::loadView() {
  CGRect screen = UIScreen::mainScreen()->bounds();
  Ref<UIView> root = UIView::create(screen);
  setView(root);
  std::vector<std::pair<std::string, std::string>> rows;  // type, title
  for (const std::string& type : availableActivityTypes()) {
    std::string title = type;
    for (const BuiltIn& b : kBuiltIns)
      if (type == b.type) title = b.title;
    // Runs after the built-in titles so that an application activity of the same type gives the
    // row its title, just as performActivityOfType() prefers that activity.
    for (const Ref<UIActivity>& a : activities_)
      if (a->activityType() == type) title = a->activityTitle();
    rows.emplace_back(type, title);
  }
  // The buttons live in the view this controller holds; a strong capture would be a cycle that
  // keeps both alive.
  Weak<UIActivityViewController> weak = weakSelfAs<UIActivityViewController>();
  auto button = [&](const std::string& title, std::function<void(UIActivityViewController&)> act) {
    Ref<UIButton> b = UIButton::create();
    b->setTitle(title, UIControlStateNormal);
    b->setTitleColor(UIColor::colorWithRed(0, 0.478, 1, 1), UIControlStateNormal);
    b->titleLabel()->setFont(UIFont::systemFontOfSize(20));
    b->addTarget(b, "choose", UIControlEventTouchUpInside, [weak, act](UIResponder&, NSObject*, UIEvent*) {
      if (Ref<UIActivityViewController> self = weak.lock()) act(*self);
    });
    return b;
  };
  const bool pad = isPad();
  // A screen 320 wide gives 320 - 2 * 8 = 304.
  double width = pad ? kActivityPopoverWidth : screen.size.width - 2 * kMargin;
  Ref<UIView> panel = UIView::create(CGRectMake(0, 0, width, kRowHeight * double(rows.size())));
  panel->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
  for (size_t i = 0; i < rows.size(); ++i) {
    // Copied for the button's block, which outlives the local rows.
    std::string type = rows[i].first;
    Ref<UIButton> b = button(rows[i].second, [type](UIActivityViewController& s) { s.performActivityOfType(type); });
    b->setFrame(CGRectMake(0, kRowHeight * double(i), width, kRowHeight));
    panel->addSubview(b);
  }
  if (pad) {
    // In a popover the root is just the panel, whose size becomes the preferred content size: four
    // rows make 304 by 228.
    root->setFrame(panel->frame());
    root->addSubview(panel);
    setPreferredContentSize(panel->frame().size);
    return;
  }
  root->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
  panel->layer()->setCornerRadius(13);
  Ref<UIButton> cancel = button("Cancel", [](UIActivityViewController& s) { s.cancel(); });
  cancel->setBackgroundColor(UIColor::whiteColor());
  cancel->layer()->setCornerRadius(13);
  cancel->titleLabel()->setFont(UIFont::boldSystemFontOfSize(20));
  cancel->setFrame(CGRectMake(kMargin, screen.size.height - kMargin - kRowHeight, width, kRowHeight));
  // Stacks upward from the bottom edge. On a 320 by 568 screen Cancel starts at 568 - 8 - 57 =
  // 503, and a panel of four rows, 228 high, starts at 503 - 8 - 228 = 267. Cancel's frame must
  // therefore be set first.
  panel->setFrame(CGRectOffset(panel->frame(), kMargin, CGRectGetMinY(cancel->frame()) - kMargin - panel->frame().size.height));
  root->addSubview(panel);
  root->addSubview(cancel);
}
