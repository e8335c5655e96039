/*
 * Lists the feedback threads in a table and opens one on a tap. Loads start in two ways: reload
 * hides the table and runs the indicator, while a pull goes straight to requestData and leaves the
 * rows in view. The reply handlers tell the two apart by whether the indicator is animating. Each
 * request takes a new generation_, and the reply to the latest one either replaces feedbacks_ or
 * reports a failure. Rows are measured with two template cells, chosen by the same unread test as
 * the visible ones.
 */
#include "feedback/LXFeedbackViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "feedback/LXFeedbackFollowupViewController.h"
#include "feedback/LXFeedbackScreenParts.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr double kFeedbackListFadeSeconds = 0.3;

}  // namespace

Ref<LXFeedbackViewController> LXFeedbackViewController::create() { return std::make_shared<LXFeedbackViewController>(); }

// The observers are registered under this pointer and hold weak references, so they do not stop
// the destructor from running.
LXFeedbackViewController::~LXFeedbackViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXFeedbackViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

void LXFeedbackViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  Weak<LXFeedbackViewController> weakSelf = weakSelfAs<LXFeedbackViewController>();
  // Kept off screen: heightForRowAtIndexPath fills these two cells to measure rows, so they must
  // exist before the table asks for heights.
  templateLayoutCell_ = LXFeedbackCell::create();
  templateLayoutUnreadCell_ = LXUnreadFeedbackCell::create();
  UIView& root = *view();

  tableView_ = UITableView::create(root.bounds(), UITableViewStylePlain);
  tableView_->registerClass([] { return LXFeedbackCell::create(); }, LXFeedbackCell::kReuseIdentifier);
  tableView_->registerClass([] { return LXUnreadFeedbackCell::create(); }, LXUnreadFeedbackCell::kReuseIdentifier);
  tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(selfAs<LXFeedbackViewController>()));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(selfAs<LXFeedbackViewController>()));
  // A pull skips reload, so the table stays opaque and the indicator stopped.
  lx_addPullToRefreshWithActionHandler(*tableView_, [weakSelf] {
    if (auto self = weakSelf.lock()) self->requestData();
  });

  activityIndicator_ = LXReaderActivityIndicatorView::create();
  activityIndicator_->setHidesWhenStopped(true);
  root.addSubview(activityIndicator_);  // behind the table, seen while the table is transparent
  root.addSubview(tableView_);

  emptyHintLabel_ = UILabel::create();
  emptyHintLabel_->setText(lx_localizedString("LXFeedbackViewController.emptyFeedbackListHintLabel.text"));
  emptyHintLabel_->setFont(zk_systemFontOfSize(zk_deviceClassValue(12, 13)));
  emptyHintLabel_->setTextAlignment(NSTextAlignmentCenter);
  emptyHintLabel_->setNumberOfLines(0);
  emptyHintLabel_->setAlpha(0);
  root.addSubview(emptyHintLabel_);

  errorView_ = LXScreenErrorView::create("LXFeedbackViewController.refreshButton.title");
  errorView_->refreshButton()->addTarget(selfAs<UIResponder>(), "_didClickRefreshButton:", UIControlEventTouchUpInside,
                                         [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto self = weakSelf.lock()) self->reload();
                                         });
  errorView_->setHidden(true);
  // Its picture and button are placed by constraints: a fitted size of its own would be empty.
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(errorView_);
  NSLayoutConstraint::activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(root.centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(root.centerYAnchor()),
  });

  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString("LXFeedbackViewController.titleLabel.text"));
  popButton_ = lx_feedbackTitleBarButton(UIControlContentHorizontalAlignmentLeft);
  popButton_->addTarget(selfAs<LXFeedbackViewController>(), "_didClickPopButton:", UIControlEventTouchUpInside,
                        [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                          if (auto self = weakSelf.lock()) self->didClickPopButton();
                        });
  composeButton_ = lx_feedbackTitleBarButton(UIControlContentHorizontalAlignmentRight);
  composeButton_->addTarget(selfAs<LXFeedbackViewController>(), "_didClickComposeButton:",
                            UIControlEventTouchUpInside, [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weakSelf.lock()) self->didClickComposeButton();
                            });
  UIAccessibilitySetLabel(*popButton_, "Back");
  UIAccessibilitySetLabel(*composeButton_, lx_localizedString("Write feedback"));
  titleBar_->setLeftButton(popButton_);
  titleBar_->setRightButton(composeButton_);
  // Added last, so rows scrolled up pass beneath the bar.
  root.addSubview(titleBar_);

  // Each of these events can change which rows there are or how they look, so the whole list is
  // fetched again.
  NSNotificationCenter& center = *NSNotificationCenter::defaultCenter();
  for (const char* name : {LXTeleportDidPostFeedbackNotification, LXTeleportDidMarkFeedbackAsReadNotification,
                           LXTeleportDidDeleteFeedbackNotification}) {
    center.addObserver(this, [weakSelf](const Ref<NSNotification>&) {
      if (auto self = weakSelf.lock()) self->reload();
    }, name);
  }
  // Comes last, as it styles the table, the title bar, the hint and both buttons, which must exist
  // by then.
  themeStyleDidChange();
}

void LXFeedbackViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect bounds = view()->bounds();
  titleBar_->placeInScreen(bounds.size.width, lx_statusBarHeight(*this));
  const double top = CGRectGetMaxY(titleBar_->overlayView()->frame());
  tableView_->setFrame(bounds);
  const UIEdgeInsets insets = {top, 0, 0, 0};
  // Runs when the bar's lower edge moves, not on each pass, which would throw the reader back to
  // the top. With top at 64 the offset becomes -64, and the first row starts right under the bar.
  if (tableView_->contentInset().top != insets.top) {
    tableView_->setContentInset(insets);
    tableView_->setScrollIndicatorInsets(insets);
    tableView_->setContentOffset({0, -top});
  }
  // The hint and the indicator centre on the part of the table under the bar.
  const CGRect visible = {{0, top}, {bounds.size.width, bounds.size.height - top}};
  const CGSize hint = emptyHintLabel_->sizeThatFits({visible.size.width - 40, visible.size.height});
  // A screen 800 high with top at 100 has its visible middle at 100 + 700 / 2 = 450, so a hint 40
  // high starts at 430.
  emptyHintLabel_->setFrame({{CGRectGetMidX(visible) - hint.width / 2, CGRectGetMidY(visible) - hint.height / 2}, hint});
  const CGSize indicator = activityIndicator_->intrinsicContentSize();
  activityIndicator_->setFrame(
      {{CGRectGetMidX(visible) - indicator.width / 2, CGRectGetMidY(visible) - indicator.height / 2}, indicator});
}

void LXFeedbackViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  // The hook may come before the view was asked for.
  loadViewIfNeeded();
  // Needs the loaded view, as reload returns without one. requestTask_ is not reset after its
  // reply, so coming back to the screen keeps the list, and a request already begun is not
  // doubled.
  if (!requestTask_) reload();
  themeStyleDidChange();
}

void LXFeedbackViewController::reload() {
  if (!isViewLoaded()) return;
  errorView_->setHidden(true);
  // Started before the request, since the reply handlers read it to learn that the hidden table
  // must be faded in.
  activityIndicator_->startAnimating();
  tableView_->setAlpha(0);
  requestData();
}

void LXFeedbackViewController::requestData() {
  Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  Weak<LXFeedbackViewController> weakSelf = weakSelfAs<LXFeedbackViewController>();
  // With a pull as request 4 and a notification's reload as request 5, reply 4 finds generation_
  // at 5 and returns without touching the list; reply 5 is handled.
  const uint64_t generation = ++generation_;
  // An older reply arriving after a newer request is dropped: the newest decides.
  requestTask_ = Teleport::getFeedbackListWithSuccess(
      session,
      [weakSelf, generation](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weakSelf.lock();
        if (!self || generation != self->generation_) return;
        // A reply that is no array, or an array with items but no readable thread, takes the same
        // path as a failed request. The array test comes first because requestSucceeded reads the
        // items without checking.
        if (reply.isArray() && self->requestSucceeded(reply)) return;
        self->requestFailed();
      },
      [weakSelf, generation](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weakSelf.lock();
        if (self && generation == self->generation_) self->requestFailed();
      });
}

// Builds the new list aside and swaps it in when it is usable, so a false return leaves feedbacks_
// and the rows as they were. Of three items with one unreadable, two become rows; no items at all
// is a valid empty list that brings up the hint.
bool LXFeedbackViewController::requestSucceeded(const Value& reply) {
  std::vector<Ref<LXFeedback>> feedbacks;
  const Value::Array& items = reply.arrayItems();
  for (size_t index = 0; index < items.size(); ++index) {
    if (Ref<LXFeedback> feedback = LXFeedback::initWithDictionary(items[index]))
      feedbacks.push_back(std::move(feedback));
    else
      HVKLogger::sharedLogger()->logWithLevel(4, "Feedback thread %zu of %zu cannot be read; it is left out.", index,
                                              items.size());
  }
  // Threads that are there but none readable are no empty list: "No feedback yet" would be untrue.
  if (feedbacks.empty() && !items.empty()) return false;
  // Replaced before reloadData, which makes the table ask for its rows out of feedbacks_.
  feedbacks_ = std::move(feedbacks);
  errorView_->setHidden(true);
  tableView_->reloadData();
  const double hintAlpha = feedbacks_.empty() ? 1 : 0;
  if (activityIndicator_->isAnimating()) {
    activityIndicator_->stopAnimating();
    Weak<LXFeedbackViewController> weakSelf = weakSelfAs<LXFeedbackViewController>();
    UIView::animateWithDuration(kFeedbackListFadeSeconds, [weakSelf, hintAlpha] {
      if (auto self = weakSelf.lock()) {
        self->tableView_->setAlpha(1);
        self->emptyHintLabel_->setAlpha(hintAlpha);
      }
    });
  } else if (lx_isRefreshing(*tableView_)) {
    lx_refreshControl(*tableView_)->endRefreshing();
    // After a pull the table is already opaque, so the hint is set without a fade.
    emptyHintLabel_->setAlpha(hintAlpha);
  }
  return true;
}

void LXFeedbackViewController::requestFailed() {
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), themeStyle_);
  // Fades the table back in after a failed reload too, so that old rows are seen again.
  lx_feedbackEndLoading(activityIndicator_, tableView_);
  // Rows already shown stay; a list that did not come is not an empty one.
  if (!feedbacks_.empty()) return;
  // The hint and the error view both sit near the middle of the screen, so the hint gives way.
  emptyHintLabel_->setAlpha(0);
  errorView_->setHidden(false);
}

int64_t LXFeedbackViewController::numberOfRowsInSection(UITableView&, int64_t) {
  return static_cast<int64_t>(feedbacks_.size());
}

Ref<UITableViewCell> LXFeedbackViewController::cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  // Rows index feedbacks_ directly, which holds because its replacement in requestSucceeded is
  // followed by reloadData.
  const Ref<LXFeedback>& feedback = feedbacks_[static_cast<size_t>(indexPath.row())];
  const char* identifier =
      feedback->hasUnreadFollowup() ? LXUnreadFeedbackCell::kReuseIdentifier : LXFeedbackCell::kReuseIdentifier;
  auto cell = std::dynamic_pointer_cast<LXFeedbackCell>(tableView.dequeueReusableCellWithIdentifier(identifier, indexPath));
  cell->setFeedback(feedback);
  lx_feedbackLayOutRow(*cell, tableView, heightForRowAtIndexPath(tableView, indexPath));
  return cell;
}

double LXFeedbackViewController::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  const Ref<LXFeedback>& feedback = feedbacks_[static_cast<size_t>(indexPath.row())];
  // The same test as in cellForRowAtIndexPath: with the other template the height might not fit
  // the cell shown.
  LXFeedbackCell& cell = feedback->hasUnreadFollowup() ? *templateLayoutUnreadCell_ : *templateLayoutCell_;
  cell.setFeedback(feedback);
  const double width = tableView.bounds().size.width;
  cell.setContentViewWidth(width);
  // The width is required and the height of 0 is a weak wish, so the result is the least height
  // the content needs at the table's width.
  return cell.contentView()
      ->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
      .height;
}

void LXFeedbackViewController::didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  Ref<UIViewController> thread = lx_makeScreen(LXFeedbackFollowupViewController::kClassName);
  // The class behind the name can be another screen, which is then pushed without a theme or a
  // thread.
  if (auto followups = std::dynamic_pointer_cast<LXFeedbackFollowupViewController>(thread)) {
    followups->setThemeStyle(themeStyle_);
    followups->setFeedback(feedbacks_[static_cast<size_t>(indexPath.row())]);
  }
  if (Ref<LXRootViewController> root = lx_rootViewController(*this)) root->lx_pushViewController(thread, true);
}

void LXFeedbackViewController::didClickPopButton() { popOrDismiss(*this); }

void LXFeedbackViewController::didClickComposeButton() {
  lx_feedbackPresentComposeSheet(*this, themeStyle_);
}

void LXFeedbackViewController::themeStyleDidChange() {
  // A style set before the view loads is kept in themeStyle_ and applied at the end of
  // viewDidLoad.
  if (!isViewLoaded()) return;
  const bool dark = lx_feedbackApplyScreenTheme(*this, *tableView_, *titleBar_, themeStyle_);
  emptyHintLabel_->setTextColor(zk_grayColor());
  // The buttons carry images tinted in advance, so they are made anew at each theme change; dark
  // picks the gray of the disabled state.
  lx_feedbackTintTitleBarButton(*popButton_, "ic_back", dark);
  lx_feedbackTintTitleBarButton(*composeButton_, "ic_feedback_new", dark);
}
