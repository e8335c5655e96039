/*
 * Shows one thread as a list with the opening message on top, and lets the user reply to it or
 * delete it. The thread comes in whole through setFeedback() or as an id through setParams();
 * presenting the screen starts the load, which for a bare id fetches the thread before its
 * messages. Answers are parsed on a background queue and handed to followupsArrived() on the main
 * queue, which shows the rows and then reports the thread as read. generation_ ties each list of
 * messages to the latest request, and feedback_ has to be set before messages are requested.
 */
#include "feedback/LXFeedbackFollowupViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "feedback/LXFeedbackImageViewController.h"
#include "feedback/LXFeedbackScreenParts.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIAlertController.h"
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

constexpr double kThreadReplyButtonSide = 40;

struct ThreadScreenMetrics {
  double replyInset, replyBottomInset, extraBottom;
  static const ThreadScreenMetrics& shared() {
    static const ThreadScreenMetrics m{zk_deviceClassValue(13, 15), zk_deviceClassValue(10, 12),
                                       zk_deviceClassValue(10, 12)};
    return m;
  }
};

Ref<LXAPISession> threadSession() { return LXAppContext::sharedContext()->apiSession(); }

}  // namespace

Ref<LXFeedbackFollowupViewController> LXFeedbackFollowupViewController::create() {
  return std::make_shared<LXFeedbackFollowupViewController>();
}

LXFeedbackFollowupViewController::~LXFeedbackFollowupViewController() {
  // The observer is registered under this raw pointer, so the registration must not outlive the
  // object.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void LXFeedbackFollowupViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  // A missing or non-numeric id names no thread: nothing is requested.
  feedbackID_ = kNoFeedbackID;
  if (!params) return;
  uint64_t id = 0;
  // The value is wrapped in a one-entry dictionary to pass through the same scan as ids from JSON.
  // feedbackID_ changes only on success, so "abc" leaves it at kNoFeedbackID.
  if (zk_scanUnsignedIntegerValue(Value::dictionary({{"id", params->objectForKey("id")}}), &id, "id")) feedbackID_ = id;
}

void LXFeedbackFollowupViewController::setFeedback(const Ref<LXFeedback>& feedback) {
  feedback_ = feedback;
  readMarkPending_ = feedback && feedback->hasUnreadFollowup();
  // Off screen nothing is loaded yet; zk_willBePresentedAnimated() does that when the screen is
  // about to show.
  if (zk_isPresented(*this)) startLoading();
}

void LXFeedbackFollowupViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

void LXFeedbackFollowupViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  Weak<LXFeedbackFollowupViewController> weakSelf = weakSelfAs<LXFeedbackFollowupViewController>();
  // The two template rows are never shown: heightForRowAtIndexPath() fills them to measure, so
  // they must exist before the table asks for a height.
  templateLayoutCell_ = LXFeedbackFollowupCell::create();
  templateLayoutCell_->setTemplateLayoutCell(true);
  templateLayoutAttachmentCell_ = LXAttachmentFeedbackFollowupCell::create();
  templateLayoutAttachmentCell_->setTemplateLayoutCell(true);
  UIView& root = *view();

  activityIndicator_ = LXReaderActivityIndicatorView::create();
  activityIndicator_->setHidesWhenStopped(true);
  // Added before the table and thus beneath it; it can be seen because loading sets the table's
  // alpha to 0.
  root.addSubview(activityIndicator_);
  tableView_ = UITableView::create(root.bounds(), UITableViewStylePlain);
  // Both factories go through create(), as a cell made without it would have no views. The
  // identifiers are the two that cellForRowAtIndexPath() chooses between.
  tableView_->registerClass([] { return LXFeedbackFollowupCell::create(); }, LXFeedbackFollowupCell::kReuseIdentifier);
  tableView_->registerClass([] { return LXAttachmentFeedbackFollowupCell::create(); },
                            LXAttachmentFeedbackFollowupCell::kReuseIdentifier);
  tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  tableView_->setAllowsSelection(false);
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(selfAs<LXFeedbackFollowupViewController>()));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(selfAs<LXFeedbackFollowupViewController>()));
  // What a pull fetches depends on what is known: the messages if the thread is here, the thread
  // itself if only its id is, as after a failed first load. With neither, no request would ever
  // stop the spinner, so it is stopped at once. The handler holds the controller weakly because
  // the controller owns the table that keeps it.
  lx_addPullToRefreshWithActionHandler(*tableView_, [weakSelf] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (self->feedback_) return self->requestFeedbackFollowups();
    if (self->feedbackID_ != kNoFeedbackID) return self->requestFeedback();
    lx_refreshControl(*self->tableView_)->endRefreshing();
  });
  root.addSubview(tableView_);

  replyButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  if (Ref<UIImage> reply = UIImage::imageNamed("ic_reply"))
    replyButton_->setImage(reply->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), UIControlStateNormal);
  replyButton_->layer()->setCornerRadius(kThreadReplyButtonSide / 2);
  replyButton_->setClipsToBounds(true);
  replyButton_->setImageEdgeInsets({2, 0, 0, 0});
  replyButton_->setHidden(true);
  replyButton_->addTarget(selfAs<LXFeedbackFollowupViewController>(), "_didClickReplyButton:",
                          UIControlEventTouchUpInside, [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                            if (auto self = weakSelf.lock()) self->didClickReplyButton();
                          });
  UIAccessibilitySetLabel(*replyButton_, lx_localizedString("Reply"));
  root.addSubview(replyButton_);

  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString("LXFeedbackFollowupViewController.titleLabel.text"));
  popButton_ = lx_feedbackTitleBarButton(UIControlContentHorizontalAlignmentLeft);
  popButton_->addTarget(selfAs<LXFeedbackFollowupViewController>(), "_didClickPopButton:",
                        UIControlEventTouchUpInside, [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                          if (auto self = weakSelf.lock()) self->didClickPopButton();
                        });
  deleteButton_ = lx_feedbackTitleBarButton(UIControlContentHorizontalAlignmentRight);
  deleteButton_->addTarget(selfAs<LXFeedbackFollowupViewController>(), "_didClickDeleteButton:",
                           UIControlEventTouchUpInside, [weakSelf](UIResponder&, NSObject*, UIEvent*) {
                             if (auto self = weakSelf.lock()) self->didClickDeleteButton();
                           });
  UIAccessibilitySetLabel(*popButton_, "Back");
  UIAccessibilitySetLabel(*deleteButton_, lx_localizedString("Delete"));
  titleBar_->setLeftButton(popButton_);
  titleBar_->setRightButton(deleteButton_);
  root.addSubview(titleBar_);

  NSNotificationCenter::defaultCenter()->addObserver(this, [weakSelf](const Ref<NSNotification>&) {
    auto self = weakSelf.lock();
    if (!self) return;
    // Replies are posted on main, but the thread's screen must only change there.
    DispatchQueue::main()->async([weakSelf] {
      // Locked again because the controller may have gone between the notification and this block.
      // feedback_ is required, since startLoading() leads to a request that reads its ID.
      if (auto self = weakSelf.lock(); self && self->feedback_) self->startLoading();
    });
  }, LXTeleportDidPostFeedbackFollowupNotification);
  themeStyleDidChange();
}

void LXFeedbackFollowupViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect bounds = view()->bounds();
  titleBar_->placeInScreen(bounds.size.width, lx_statusBarHeight(*this));
  tableView_->setFrame(bounds);
  const ThreadScreenMetrics& m = ThreadScreenMetrics::shared();
  replyButton_->setFrame({{CGRectGetMaxX(bounds) - m.replyInset - kThreadReplyButtonSide,
                           CGRectGetMaxY(bounds) - m.replyBottomInset - kThreadReplyButtonSide},
                          {kThreadReplyButtonSide, kThreadReplyButtonSide}});
  const double top = CGRectGetMaxY(titleBar_->overlayView()->frame());
  // Lets the last row scroll clear of the reply button, whose frame must be set by now. With a
  // height of 568 and margins of 10 the button starts at 568 - 10 - 40 = 518, which gives 568 -
  // 518 + 10 = 60. A closed thread shows no button and needs no room for it.
  const double bottom =
      feedbackIsClosed() ? 0 : (CGRectGetMaxY(tableView_->frame()) - replyButton_->frame().origin.y) + m.extraBottom;
  const UIEdgeInsets old = tableView_->contentInset();
  // Insets are written only when they change, so a repeated layout leaves the scroll position
  // alone. The offset moves only with the top inset: at a top of 64 it becomes -64, which puts the
  // first row right under the title bar.
  if (old.top != top || old.bottom != bottom) {
    tableView_->setScrollIndicatorInsets({top, 0, 0, 0});
    tableView_->setContentInset({top, 0, bottom, 0});
    if (old.top != top) tableView_->setContentOffset({0, -top});
  }
  // Centres the indicator in the area below the title bar: in 320 by 568 with a top of 64, its
  // middle is at y = 64 + 504 / 2 = 316.
  const CGRect visible = {{0, top}, {bounds.size.width, bounds.size.height - top}};
  const CGSize indicator = activityIndicator_->intrinsicContentSize();
  activityIndicator_->setFrame(
      {{CGRectGetMidX(visible) - indicator.width / 2, CGRectGetMidY(visible) - indicator.height / 2}, indicator});
}

void LXFeedbackFollowupViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  // The hook may come before the view was asked for.
  loadViewIfNeeded();
  if (feedback_) {
    // requestTask_ is set once messages have been requested, so coming back to the screen does not
    // load them again.
    if (!requestTask_) startLoading();
  } else {
    // Whether the thread takes replies is unknown until requestFeedback() has fetched it.
    // startLoading() cannot serve here, as it goes straight to the messages and needs feedback_.
    replyButton_->setHidden(true);
    if (feedbackID_ != kNoFeedbackID) {
      activityIndicator_->startAnimating();
      tableView_->setAlpha(0);
      requestFeedback();
    }
  }
  themeStyleDidChange();
}

void LXFeedbackFollowupViewController::startLoading() {
  if (!isViewLoaded()) return;
  replyButton_->setHidden(feedbackIsClosed());
  // The bottom inset depends on whether the thread is closed, so the layout has to run again.
  view()->setNeedsLayout();
  activityIndicator_->startAnimating();
  tableView_->setAlpha(0);
  requestFeedbackFollowups();
}

void LXFeedbackFollowupViewController::requestFeedback() {
  Weak<LXFeedbackFollowupViewController> weakSelf = weakSelfAs<LXFeedbackFollowupViewController>();
  Teleport::getFeedbackWithID(
      threadSession(), feedbackID_,
      [weakSelf](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weakSelf.lock();
        if (!self) return;
        Ref<LXFeedback> feedback = LXFeedback::initWithDictionary(reply);
        // An answer that is not a usable thread is treated like a failed request. Otherwise the
        // indicator keeps running through the second request, whose end or failure stops it.
        if (!feedback) return self->loadFailed();
        self->feedback_ = feedback;
        self->readMarkPending_ = feedback->hasUnreadFollowup();
        self->replyButton_->setHidden(self->feedbackIsClosed());
        self->view()->setNeedsLayout();
        self->requestFeedbackFollowups();
      },
      [weakSelf](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weakSelf.lock()) self->loadFailed();
      });
}

void LXFeedbackFollowupViewController::requestFeedbackFollowups() {
  Weak<LXFeedbackFollowupViewController> weakSelf = weakSelfAs<LXFeedbackFollowupViewController>();
  // Each request takes a new number, which outdates the earlier ones. If a pull starts request 5
  // while 4 is under way, the answer or error of 4 no longer equals generation_ and is dropped
  // without touching the screen.
  const uint64_t generation = ++generation_;
  // Read on main, before the build leaves it.
  const Ref<LXFeedbackFollowup> opening = feedback_->firstFeedback();
  requestTask_ = Teleport::getFeedbackFollowupsWithFeedbackID(
      threadSession(), feedback_->ID(),
      [weakSelf, generation, opening](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        Ref<LXFeedbackFollowupViewController> self = weakSelf.lock();
        if (!self || generation != self->generation_) return;
        if (!reply.isArray()) return self->loadFailed();
        // The parse runs off the main queue, so it works on captured values and leaves the other
        // members alone. Holding self strongly keeps the controller alive until the rows are
        // handed over.
        DispatchQueue::global(QualityOfService::Default)->async([self, generation, opening, reply] {
          std::vector<Ref<LXFeedbackFollowup>> rows;
          // One extra place for the opening message, which becomes row 0. Items that fail to parse
          // are skipped: three items with one broken make 1 + 2 = 3 rows.
          rows.reserve(reply.count() + 1);
          rows.push_back(opening);
          for (const Value& item : reply.arrayItems())
            if (Ref<LXFeedbackFollowup> followup = LXFeedbackFollowup::initWithDictionary(item))
              rows.push_back(std::move(followup));
          DispatchQueue::main()->async([self, generation, rows = std::move(rows)]() mutable {
            self->followupsArrived(generation, std::move(rows));
          });
        });
      },
      [weakSelf, generation](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weakSelf.lock();
        if (self && generation == self->generation_) self->loadFailed();
      });
}

void LXFeedbackFollowupViewController::followupsArrived(uint64_t generation, std::vector<Ref<LXFeedbackFollowup>> rows) {
  // Checked once more, since another request may have begun while the rows were being built.
  if (generation != generation_) return;
  followups_ = std::move(rows);
  tableView_->reloadData();
  endLoading();
  markReadIfNeeded();
}

void LXFeedbackFollowupViewController::markReadIfNeeded() {
  // Once per thread: the flag clears when the server took the mark.
  if (!readMarkPending_ || readMarkInFlight_ || !feedback_) return;
  // This flag stops a refresh from sending the mark a second time before the first is answered. A
  // failure clears only this flag, so the next successful load tries again.
  readMarkInFlight_ = true;
  Weak<LXFeedbackFollowupViewController> weakSelf = weakSelfAs<LXFeedbackFollowupViewController>();
  Teleport::putFeedbackReadForID(
      threadSession(), feedback_->ID(),
      [weakSelf](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weakSelf.lock()) self->readMarkPending_ = self->readMarkInFlight_ = false;
      },
      [weakSelf](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weakSelf.lock()) self->readMarkInFlight_ = false;
      });
}

// followups_ is left as it was, so a failed refresh does not discard the earlier messages.
void LXFeedbackFollowupViewController::loadFailed() {
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), themeStyle_);
  endLoading();
}

void LXFeedbackFollowupViewController::endLoading() { lx_feedbackEndLoading(activityIndicator_, tableView_); }

int64_t LXFeedbackFollowupViewController::numberOfRowsInSection(UITableView&, int64_t) {
  return static_cast<int64_t>(followups_.size());
}

Ref<UITableViewCell> LXFeedbackFollowupViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                            NSIndexPath indexPath) {
  const Ref<LXFeedbackFollowup>& followup = followups_[static_cast<size_t>(indexPath.row())];
  // The choice depends on images, not on attachments: a message with only a PDF gets the plain
  // row. heightForRowAtIndexPath() has to choose in the same way, or a row would get the height of
  // the other kind.
  const char* identifier = followup->imageAttachments().empty() ? LXFeedbackFollowupCell::kReuseIdentifier
                                                                : LXAttachmentFeedbackFollowupCell::kReuseIdentifier;
  auto cell =
      std::dynamic_pointer_cast<LXFeedbackFollowupCell>(tableView.dequeueReusableCellWithIdentifier(identifier, indexPath));
  cell->setDelegate(std::static_pointer_cast<LXFeedbackFollowupCellDelegate>(selfAs<LXFeedbackFollowupViewController>()));
  cell->setFeedbackFollowup(followup);
  lx_feedbackLayOutRow(*cell, tableView, heightForRowAtIndexPath(tableView, indexPath));
  return cell;
}

double LXFeedbackFollowupViewController::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  const Ref<LXFeedbackFollowup>& followup = followups_[static_cast<size_t>(indexPath.row())];
  LXFeedbackFollowupCell& cell = followup->imageAttachments().empty()
                                     ? static_cast<LXFeedbackFollowupCell&>(*templateLayoutCell_)
                                     : *templateLayoutAttachmentCell_;
  cell.setFeedbackFollowup(followup);
  const double width = tableView.frame().size.width;
  cell.setContentViewWidth(width);
  // The width is binding while the height of 0 has a very low priority, so the chain of
  // constraints from the top of the content view to its bottom settles the height. Text and wrap
  // width must both be set before this.
  return cell.contentView()
      ->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
      .height;
}

void LXFeedbackFollowupViewController::feedbackFollowupCellDidTapImageAtIndex(
    LXFeedbackFollowupCell&, uint64_t index, const std::vector<LXFeedbackImageSource>& imageSources) {
  if (index >= imageSources.size()) return;
  Ref<LXFeedbackImageViewController> viewer = LXFeedbackImageViewController::initWithImageSources(imageSources, index);
  viewer->setThemeStyle(themeStyle_);
  if (Ref<LXRootViewController> root = lx_rootViewController(*this)) root->lx_presentViewController(viewer, true);
}

void LXFeedbackFollowupViewController::didClickPopButton() { popOrDismiss(*this); }

void LXFeedbackFollowupViewController::didClickDeleteButton() {
  if (!feedback_) return;
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("feedback-followup-view-controller.delete-feedback-alert.title"), "",
      UIAlertControllerStyleAlert);
  Weak<LXFeedbackFollowupViewController> weakSelf = weakSelfAs<LXFeedbackFollowupViewController>();
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("feedback-followup-view-controller.delete-feedback-alert.confirm-button.title"),
      UIAlertActionStyleDefault, [weakSelf](UIAlertAction&) {
        auto self = weakSelf.lock();
        if (!self || !self->feedback_) return;
        LXSimpleProgressHUD::showWithThemeStyle(self->themeStyle_);
        // Both answers hold self strongly, so the progress display is dealt with even if nothing
        // else keeps the controller. The screen is left only on success; after a failure the
        // thread stays and the user can try again.
        Teleport::deleteFeedbackWithID(
            threadSession(), self->feedback_->ID(),
            [self](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
              LXSimpleProgressHUD::dismiss();
              popOrDismiss(*self);
            },
            [self](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
              LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self->themeStyle_);
            });
      }));
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("feedback-followup-view-controller.delete-feedback-alert.cancel-button.title"),
      UIAlertActionStyleCancel, nullptr));
  presentViewController(alert, true);
}

void LXFeedbackFollowupViewController::didClickReplyButton() {
  if (!feedback_) return;
  // Hands over the thread to be answered. Once the reply is posted, the notification observed in
  // viewDidLoad() reloads the list.
  lx_feedbackPresentComposeSheet(*this, themeStyle_, feedback_);
}

void LXFeedbackFollowupViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  const bool dark = lx_feedbackApplyScreenTheme(*this, *tableView_, *titleBar_, themeStyle_);
  lx_feedbackTintTitleBarButton(*popButton_, "ic_back", dark);
  lx_feedbackTintTitleBarButton(*deleteButton_, "ic_trash", dark);
  // The fill is cut to a circle by a corner radius of half the side, and the white tint reaches
  // the icon because it was set as a template image.
  replyButton_->setBackgroundImage(zk_solidColorImageWithColor(zk_blueColor()), UIControlStateNormal);
  replyButton_->setTintColor(UIColor::whiteColor());
}
