/*
 * Keeps a paged list of notifications in step with its table and sends read marks and deletions to
 * the server. Pulls and infinite scrolling both go through loadFrom, which ends in pageArrived or
 * pageFailed; these settle the rows, the loading indicators and the hint or error view. The next
 * page's offset, received_, is kept apart from the row count, because dropped elements count
 * towards it. Changes to a single row show at once, while marking all waits for the server's
 * success. Screens must come from create(), since viewDidLoad relies on the manage button made in
 * setUp.
 */
#include "shell/notifications/LXNotificationListViewController.h"

#include <cmath>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/notifications/LXSimpleNotificationCell.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "shell/root/LXRefreshControl.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr const char* kCellIdentifier = "myNotificationIdentifier";
constexpr double kPopoverWidth = 300;

// May be null; each caller tests it before sending.
Ref<LXAPISession> session() { return LXAppContext::sharedContext()->apiSession(); }

}  // namespace

Ref<LXNotificationListViewController> LXNotificationListViewController::create() {
  auto screen = std::make_shared<LXNotificationListViewController>();
  screen->setUp();
  return screen;
}

LXNotificationListViewController::LXNotificationListViewController() = default;

// The bar's items hold the screen weakly, so they are made once it is shared.
void LXNotificationListViewController::setUp() {
  manageButton_ = lx_setUpManageBar(*this, lx_localizedString("my notification"));
}

void LXNotificationListViewController::viewDidLoad() {
  LXBarViewController::viewDidLoad();
  lx_setRequiresSignInAlert(*this, true);
  // Shared by the button actions below. The screen owns the buttons, so a strong capture in their
  // actions would form a cycle.
  Weak<LXNotificationListViewController> weak = weakSelfAs<LXNotificationListViewController>();
  manageButton_->addTarget(selfAs<UIResponder>(), "lx_manageButtonTouched", UIControlEventTouchUpInside,
                           [weak](UIResponder&, NSObject*, UIEvent*) {
                             if (auto self = weak.lock()) self->lx_manageButtonTouched();
                           });
  view()->setBackgroundColor(zk_lightBackgroundColor());
  tableView_ = UITableView::create(contentView()->bounds(), UITableViewStylePlain);
  tableView_->registerClass([] { return LXSimpleNotificationCell::create(); }, kCellIdentifier);
  Ref<LXNotificationListViewController> self = selfAs<LXNotificationListViewController>();
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  tableView_->setBackgroundColor(UIColor::clearColor());
  tableView_->setSeparatorColor(UIColor::clearColor());

  hintLabel_ = UILabel::create();
  hintLabel_->setText(lx_localizedString("No notification"));
  hintLabel_->setTextColor(zk_grayColor());
  hintLabel_->setFont(zk_systemFontOfSize(lx_currentLayoutConstants().infoTextSize()));
  hintLabel_->setHidden(true);
  // viewDidLayoutSubviews reads the label's size back from its bounds, so it is fitted here, after
  // the text and font are set.
  hintLabel_->sizeToFit();
  // The hint and the error view are children of the table, so they scroll with it and are placed
  // in its content coordinates.
  tableView_->addSubview(hintLabel_);
  errorView_ = LXScreenErrorView::create("LXNotificationListViewController.refreshButton.title");
  errorView_->refreshButton()->addTarget(selfAs<UIResponder>(), "_didClickRefreshButton:", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           auto self = weak.lock();
                                           if (!self) return;
                                           // The pull's spinner takes the error's place while the list is asked for again.
                                           self->errorView_->setHidden(true);
                                           lx_triggerPullToRefresh(*self->tableView_);
                                         });
  errorView_->setHidden(true);
  tableView_->addSubview(errorView_);
  // The content view spans the screen under the bar.
  contentView()->addSubview(tableView_);
  data_.clear();
  received_ = 0;
  lx_setupPullToRefreshView();
  lx_setupInfiniteScrolling();
  // Starts the first load by way of the pull handler, so it must come after that handler is
  // installed and the list state is reset.
  lx_triggerPullToRefresh(*tableView_);
}

// Only the spinner is ended here. A request under way continues, and its page is still taken in if
// the screen is alive when it arrives.
void LXNotificationListViewController::viewWillDisappear(bool animated) {
  LXBarViewController::viewWillDisappear(animated);
  if (tableView_) {
    if (Ref<UIRefreshControl> control = lx_refreshControl(*tableView_)) control->endRefreshing();
  }
}

void LXNotificationListViewController::viewDidLayoutSubviews() {
  LXBarViewController::viewDidLayoutSubviews();
  // Layout can run before viewDidLoad has made the table; the hint and the error view are made
  // along with it.
  if (!tableView_) return;
  tableView_->setFrame(contentView()->bounds());
  // The height the bar covers at the top of the view, used below as the table's top inset.
  const double top = CGRectGetMaxY(bar()->frame()) - view()->bounds().origin.y;
  const CGSize table = tableView_->bounds().size;
  const CGSize hint = hintLabel_->bounds().size;
  // At rest the content is offset by -top, so the centre is moved up by the same amount. With a
  // table of 600, a top of 64 and a hint of 20, y is -64 + 290 = 226, which appears 290 below the
  // table's top edge, its middle.
  hintLabel_->setFrame({{(table.width - hint.width) * 0.5, -top + (table.height - hint.height) * 0.5}, hint});
  const CGSize error = errorView_->intrinsicContentSize();
  errorView_->setFrame({{std::round((table.width - error.width) * 0.5), std::round(-top + (table.height - error.height) * 0.5)},
                        error});
  UIEdgeInsets inset = tableView_->contentInset();
  // Kept to tell whether the content rests at its top. If the inset goes from 0 to 64, an offset
  // of 0 becomes -64, while a list scrolled to 200 stays where it is.
  const double oldTop = inset.top;
  // A layout during a refresh must keep the spinner's room, or the rows would slide over it.
  inset.top = top + (lx_isRefreshing(*tableView_) ? UIRefreshControl::kHeight : 0);
  tableView_->setContentInset(inset);
  tableView_->setScrollIndicatorInsets(inset);
  // Content resting at its top stays at the top, clear of the bar.
  if (tableView_->contentOffset().y == -oldTop && oldTop != inset.top)
    tableView_->setContentOffset({tableView_->contentOffset().x, -inset.top});
}

void LXNotificationListViewController::lx_setupPullToRefreshView() {
  Weak<LXNotificationListViewController> weak = weakSelfAs<LXNotificationListViewController>();
  lx_addPullToRefreshWithActionHandler(*tableView_, [weak] {
    // The first page is asked for kPullDelay seconds after the pull. The screen is held weakly
    // through the wait, so if it goes away meanwhile no request is sent.
    DispatchQueue::main()->after(kPullDelay, [weak] {
      if (auto self = weak.lock()) self->loadFrom(0, true, false);
    });
  });
}

void LXNotificationListViewController::lx_setupInfiniteScrolling() {
  Weak<LXNotificationListViewController> weak = weakSelfAs<LXNotificationListViewController>();
  addInfiniteScrollingWithActionHandler(*tableView_, [weak] {
    if (auto self = weak.lock()) self->lx_loadMoreNotifications();
  });
}

// Starts at received_, not at data_.size(): if 20 elements came and one was dropped, the next page
// starts at 20, not 19.
void LXNotificationListViewController::lx_loadMoreNotifications() { loadFrom(received_, false, true); }

void LXNotificationListViewController::loadFrom(uint64_t start, bool replace, bool fromBottom) {
  Ref<LXAPISession> api = session();
  // Having no session is handled as a failed load, so the indicator that asked is stopped and the
  // user sees an error.
  if (!api) {
    pageFailed(fromBottom);
    return;
  }
  Weak<LXNotificationListViewController> weak = weakSelfAs<LXNotificationListViewController>();
  api->GET(
      "notifications/mine", Value::dictionary({{"start", start}}),
      [weak, replace, fromBottom](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& json) {
        auto self = weak.lock();
        if (!self) return;
        // Without a response, or with a missing or non-numeric "X-Count", the total stays 0 and
        // pageArrived takes the list as complete.
        int64_t total = 0;
        if (response) {
          std::string count = response->valueForHTTPHeaderField("X-Count");
          if (!count.empty()) total = std::strtoll(count.c_str(), nullptr, 10);
        }
        self->pageArrived(replace, fromBottom, json, total);
      },
      [weak, fromBottom](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) self->pageFailed(fromBottom);
      });
}

void LXNotificationListViewController::pageArrived(bool replace, bool fromBottom, const Value& json, int64_t total) {
  // A first page that is no list of notifications is a failed load, not an empty list.
  if (!json.isArray() && (replace || data_.empty())) {
    HVKLogger::sharedLogger()->logWithLevel(3, "The notifications reply holds no list.");
    return pageFailed(fromBottom);
  }
  // The old rows are cleared only once a proper list has come, so a failed pull leaves them on
  // screen.
  if (replace) {
    data_.clear();
    received_ = 0;
  }
  // A later page that is no list adds nothing and leaves received_ alone, so another attempt would
  // ask from the same start.
  if (json.isArray()) {
    for (const Value& element : json.arrayItems()) {
      // Every element counts towards the next start, kept or not.
      ++received_;
      if (auto notification = LXMyNotification::notificationWithJSON(element)) {
        data_.push_back(notification);
      } else {
        HVKLogger::sharedLogger()->logWithLevel(4, "Dropped a notification the list cannot use.");
      }
    }
  }
  // The indicator of the load that asked is the one to stop: ending a refresh
  // scrolls, which may start the bottom one meanwhile.
  const bool allHeld = int64_t(received_) >= total;
  // With a total of 45 and pages of 20, received_ goes 20, 40, 45, and the third page turns
  // infinite scrolling off. A pull that already holds everything leaves that setting as it was.
  if (allHeld) {
    stopLoadingIndicator(fromBottom);
    if (fromBottom) setShowsInfiniteScrolling(*tableView_, false);
  } else if (replace) {
    // A fresh first page with more behind it scrolls on again.
    setShowsInfiniteScrolling(*tableView_, true);
  }
  showEmptyState(false);
  tableView_->reloadData();
  // Needed when more pages remain. After the stop in the branch above it finds nothing loading and
  // does nothing, since the state is checked first.
  stopLoadingIndicator(fromBottom);
}

void LXNotificationListViewController::pageFailed(bool fromBottom) {
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
  stopLoadingIndicator(fromBottom);
  // The views do not exist before the view loads. Rows already held stay visible, because
  // showEmptyState shows the error only over an empty list.
  if (hintLabel_) showEmptyState(true);
}

// At most one of the two views is visible: any row hides both, and with no rows `failed` chooses
// the error over the hint.
void LXNotificationListViewController::showEmptyState(bool failed) {
  hintLabel_->setHidden(!data_.empty() || failed);
  errorView_->setHidden(!data_.empty() || !failed);
}

void LXNotificationListViewController::stopLoadingIndicator(bool fromBottom) {
  if (!tableView_) return;
  if (fromBottom) {
    UIInfiniteScrollingView* bottom = infiniteScrollingView(*tableView_);
    // Only a scroller that is really loading is stopped; it may also be absent.
    if (bottom && bottom->state() == UIInfiniteScrollingStateLoading) bottom->stopAnimating();
  } else if (lx_isRefreshing(*tableView_)) {
    lx_refreshControl(*tableView_)->endRefreshing();
  }
}

int64_t LXNotificationListViewController::numberOfRowsInSection(UITableView&, int64_t) { return int64_t(data_.size()); }

Ref<UITableViewCell> LXNotificationListViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                            NSIndexPath indexPath) {
  // The cast relies on viewDidLoad having registered this identifier with
  // LXSimpleNotificationCell.
  auto cell =
      std::dynamic_pointer_cast<LXSimpleNotificationCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath));
  cell->setupWithNotification(*data_.at(size_t(indexPath.row())));
  return cell;
}

double LXNotificationListViewController::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  // The height depends on the table's current width as well as on the notification.
  return LXSimpleNotificationCell::heightForNotification(*data_.at(size_t(indexPath.row())), tableView.bounds().size.width);
}

void LXNotificationListViewController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                                                          NSIndexPath indexPath) {
  // The table's own delete gesture ends in the same deletion as the row action.
  if (style == UITableViewCellEditingStyleDelete) deleteItemAtIndexPath(indexPath);
}

std::string LXNotificationListViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView&,
                                                                                               NSIndexPath) {
  return lx_localizedString("Delete");
}

std::vector<Ref<UITableViewRowAction>> LXNotificationListViewController::editActionsForRowAtIndexPath(
    UITableView&, NSIndexPath indexPath) {
  // The handlers capture only the weak screen and use the path handed to them, not the one asked
  // about here, as rows above may have gone meanwhile.
  Weak<LXNotificationListViewController> weak = weakSelfAs<LXNotificationListViewController>();
  auto remove = UITableViewRowAction::rowActionWithStyle(
      UITableViewRowActionStyleDefault, lx_localizedString("Delete"), [weak](UITableViewRowAction&, NSIndexPath path) {
        if (auto self = weak.lock()) self->deleteItemAtIndexPath(path);
      });
  remove->setBackgroundColor(zk_redColor());
  std::vector<Ref<UITableViewRowAction>> actions{remove};
  // The bounds are tested before the record is read. A row already read gets "Delete" alone.
  if (size_t(indexPath.row()) < data_.size() && !data_[size_t(indexPath.row())]->hasRead) {
    auto mark =
        UITableViewRowAction::rowActionWithStyle(UITableViewRowActionStyleNormal, lx_localizedString("Mark as read"),
                                                 [weak](UITableViewRowAction&, NSIndexPath path) {
                                                   if (auto self = weak.lock()) self->markItemAtIndexPathAsRead(path);
                                                 });
    mark->setBackgroundColor(zk_lightBlueColor());
    actions.push_back(mark);
  }
  return actions;
}

void LXNotificationListViewController::didSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
  if (size_t(indexPath.row()) >= data_.size()) return;
  // An own reference keeps the record, and so its URI, alive whatever the calls below do to data_.
  Ref<LXMyNotification> notification = data_[size_t(indexPath.row())];
  markItemAtIndexPathAsRead(indexPath);
  LXURLOpener::sharedOpener()->zk_openURL(notification->uri,
                                          Value::dictionary({{"LXOpenURLFromViewControllerKey", std::string(kClassName)}}));
}

void LXNotificationListViewController::markItemAtIndexPathAsRead(NSIndexPath indexPath) {
  if (size_t(indexPath.row()) >= data_.size()) return;
  LXMyNotification& notification = *data_[size_t(indexPath.row())];
  // A row already read is neither reloaded nor reported again, so repeated taps send one request.
  if (notification.hasRead) return;
  // The row changes at once, without waiting for the reply. The flag is set before the reload,
  // because the reload builds the cell from this record.
  notification.hasRead = true;
  tableView_->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimationNone);
  if (Ref<LXAPISession> api = session())
    api->PUT("notifications/" + std::to_string(notification.id) + "/read", Value(), nullptr, nullptr);
}

void LXNotificationListViewController::deleteItemAtIndexPath(NSIndexPath indexPath) {
  if (size_t(indexPath.row()) >= data_.size()) return;
  // Erasing drops the list's reference, and the id is still needed for the request.
  Ref<LXMyNotification> notification = data_[size_t(indexPath.row())];
  // The record must go before the table row does: the table asks for the row count again during
  // the deletion and expects one fewer.
  data_.erase(data_.begin() + indexPath.row());
  // The server's list shrinks with it: the next page starts one earlier, or
  // the notification after the last held would be skipped.
  if (received_ > 0) --received_;
  tableView_->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);
  if (Ref<LXAPISession> api = session())
    api->DELETE("notifications/" + std::to_string(notification->id), Value(), nullptr, nullptr);
}

void LXNotificationListViewController::lx_manageButtonTouched() {
  // Both containers keep the delegate weakly, so the screen that owns them is not kept alive by
  // them.
  Ref<LXManageNotificationDelegate> self =
      std::static_pointer_cast<LXManageNotificationDelegate>(selfAs<LXNotificationListViewController>());
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPhone) {
    // The sheet is made once and reused, and it joins the view again only if it is no longer
    // there.
    if (!actionSheet_) {
      actionSheet_ = LXManageNotificationActionSheet::create(view()->bounds());
      actionSheet_->setDelegate(self);
    }
    if (!actionSheet_->superview()) view()->addSubview(actionSheet_);
    actionSheet_->show();
    return;
  }
  if (!popover_) {
    auto content = LXManageNotificationPopover::create();
    content->setDelegate(self);
    popover_ = UIPopoverController::createWithContentViewController(content);
    const LXLayoutConstants& constants = lx_currentLayoutConstants();
    // One button with the same inset above and below, matching where the popover content places
    // it. An inset of 15 and a button of 44 give a height of 74.
    popover_->setPopoverContentSize(
        {kPopoverWidth, 2 * constants.defaultContentInset() + constants.buttonLengthLarge()});
  }
  // The button's frame is in its superview's coordinates, while the popover is presented from the
  // bar, so the frame is converted first.
  CGRect anchor = manageButton_->superview()->convertRectToView(manageButton_->frame(), bar().get());
  popover_->presentPopoverFromRect(anchor, bar(), UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown, true);
}

void LXNotificationListViewController::markAllAsReadButtonTouched() {
  // The popover is closed before the session is tested, so it goes away even if no request can be
  // sent. The phone's sheet has already hidden itself by the time this is called.
  if (popover_) popover_->dismissPopoverAnimated(true);
  Ref<LXAPISession> api = session();
  if (!api) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
    return;
  }
  Weak<LXNotificationListViewController> weak = weakSelfAs<LXNotificationListViewController>();
  // Many rows are affected, so they are marked only when the server confirms; a failure leaves
  // them as they were and shows an error.
  api->PUT(
      "notifications/read_all", Value(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& notification : self->data_) notification->hasRead = true;
        if (self->tableView_) self->tableView_->reloadData();
        Ref<LXAppContext> context = LXAppContext::sharedContext();
        // The list holds only the pages loaded so far and cannot tell the overall unread count, so
        // the user object is asked to update it.
        if (const Ref<LXUser>& user = context->user()) user->updateNumberOfUnreadNotificationsWithContext(context);
      },
      [](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
      });
}
