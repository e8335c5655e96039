/*
 * Runs a paged, refreshable table of feed items. Pulling down and reaching the bottom both lead to
 * lx_loadMoreSubscriptions, whose reply goes to pageArrived or pageFailed; these two update the
 * list, stop the spinners and choose between rows, empty state and error view. generation_ decides
 * which replies still count, and loadingMore_ keeps further pages from overlapping. Marking as
 * read, by tap, swipe or the manage menu, changes the held items first and then tells the server,
 * whose success callback refreshes the unread count. The table and its companion views exist only
 * after viewDidLoad, so methods that may run without them test tableView_ first.
 */
#include "library/LXSubscriptionUpdateViewController.h"

#include <algorithm>

#include "app/LXAppContext.h"
#include "app/LXRouter.h"
#include "app/LXUser.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSURLResponse.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "shell/notifications/LXManageNotification.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXNumberValue.h"

namespace {

// Asked for at each use and not kept, so a request goes out with the session the context holds at
// that moment. It can be null, which each caller handles.
Ref<LXAPISession> session() { return LXAppContext::sharedContext()->apiSession(); }

// "X-Count": absent, unreadable or negative 0, out of range saturated.
int64_t totalOf(const Ref<NSHTTPURLResponse>& response) {
  int64_t total = 0;
  if (response) zk_scanIntegerValue(response->valueForHTTPHeaderField("X-Count"), &total);
  // pageArrived casts the total to uint64_t, where -1 would become 18446744073709551615 and the
  // list would never count as complete.
  return std::max<int64_t>(total, 0);
}

}  // namespace

// Screens are made here, because only this path runs setUp; the bare constructor leaves
// manageButton_ null.
Ref<LXSubscriptionUpdateViewController> LXSubscriptionUpdateViewController::initWithNibName() {
  auto screen = std::make_shared<LXSubscriptionUpdateViewController>();
  screen->setUp();
  return screen;
}

LXSubscriptionUpdateViewController::LXSubscriptionUpdateViewController() = default;

// The bar's items hold the screen weakly, so they are made once it is shared.
void LXSubscriptionUpdateViewController::setUp() {
  manageButton_ = lx_setUpManageBar(*this, lx_localizedString("Updated subscription"));
  Weak<LXSubscriptionUpdateViewController> weak = weakSelfAs<LXSubscriptionUpdateViewController>();
  // The screen owns the button and the button keeps this handler, so a strong capture would form a
  // cycle that frees neither. The table's handlers below capture weakly for the same reason.
  manageButton_->addTarget(selfAs<UIResponder>(), "lx_manageButtonTouched", UIControlEventTouchUpInside,
                           [weak](UIResponder&, NSObject*, UIEvent*) {
                             if (auto self = weak.lock()) self->lx_manageButtonTouched();
                           });
}

void LXSubscriptionUpdateViewController::viewDidLoad() {
  LXBarViewController::viewDidLoad();
  lx_setRequiresSignInAlert(*this, true);
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  view()->setBackgroundColor(zk_lightBackgroundColor());
  data_.clear();
  tableView_ = UITableView::create(contentView()->bounds(), UITableViewStylePlain);
  // Registering a factory lets the table build a cell when none waits for reuse;
  // cellForRowAtIndexPath relies on this identifier yielding this cell type.
  tableView_->registerClass([] { return LXChapterUpdateNotificationCell::create(); }, kCellIdentifier);
  Ref<LXSubscriptionUpdateViewController> self = selfAs<LXSubscriptionUpdateViewController>();
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  tableView_->setBackgroundColor(UIColor::clearColor());
  tableView_->setSeparatorColor(UIColor::clearColor());

  goToStoreButton_ = LXDefaultButton::create();
  goToStoreButton_->setTitle(lx_localizedString("Go to store"), UIControlStateNormal);
  goToStoreButton_->setImageWithName(std::string("ic_store"));
  // Half the height that viewDidLayoutSubviews gives the button, so its ends are fully round: a
  // height of 50 takes a radius of 25.
  goToStoreButton_->setCornerRadius(constants.buttonLengthLarge() / 2);
  goToStoreButton_->setFontWithSize(constants.textSize());
  // The button and the hint start hidden, since nothing is known about the list until a reload has
  // answered.
  goToStoreButton_->setHidden(true);
  Weak<LXSubscriptionUpdateViewController> weak = self;
  goToStoreButton_->addTarget(selfAs<UIResponder>(), "_goToStore", UIControlEventTouchUpInside,
                              [weak](UIResponder&, NSObject*, UIEvent*) {
                                if (auto screen = weak.lock()) screen->_goToStore();
                              });

  hintLabel_ = UILabel::create();
  hintLabel_->setText(lx_localizedString("No update"));
  hintLabel_->setTextColor(zk_grayColor());
  hintLabel_->setFont(zk_systemFontOfSize(constants.infoTextSize()));
  hintLabel_->setHidden(true);
  // Sets the label's size once from its text and font. viewDidLayoutSubviews reuses that size and
  // changes only the position, so a new text or font needs another sizeToFit.
  hintLabel_->sizeToFit();

  // The empty state scrolls with the list.
  tableView_->addSubview(hintLabel_);
  tableView_->addSubview(goToStoreButton_);
  contentView()->addSubview(tableView_);

  errorView_ = LXScreenErrorView::create("LXSubscriptionUpdateViewController.refreshButton.title");
  errorView_->refreshButton()->addTarget(selfAs<UIResponder>(), "_didClickRefreshButton:withEvent:",
                                         UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                           auto screen = weak.lock();
                                           if (!screen || !screen->tableView_) return;
                                           // Clears the way for the refresh spinner; if the retry
                                           // fails and the list is still empty, pageFailed brings
                                           // the error view back.
                                           screen->errorView_->setHidden(true);
                                           lx_triggerPullToRefresh(*screen->tableView_);
                                         });
  errorView_->setHidden(true);
  // Its picture and button are placed by constraints: a fitted size of its own would be empty.
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView()->addSubview(errorView_);
  NSLayoutConstraint::activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(contentView()->centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(contentView()->centerYAnchor()),
  });
  // Both handlers are installed before the trigger below, because the first load is started
  // through the refresh handler.
  lx_setupPullToRefreshView();
  lx_setupInfiniteScrolling();
  lx_triggerPullToRefresh(*tableView_);
}

// Gives the table the whole content view and keeps its content clear of the bar with a top inset.
// All positions are worked out again from the current sizes on each pass, so the order counts:
// button, then the hint that hangs on it, then the inset.
void LXSubscriptionUpdateViewController::viewDidLayoutSubviews() {
  LXBarViewController::viewDidLayoutSubviews();
  if (!tableView_) return;
  const double L = lx_currentLayoutConstants().buttonLengthLarge();
  tableView_->setFrame(contentView()->bounds());
  double top = CGRectGetMaxY(bar()->frame()) - view()->bounds().origin.y;
  const CGSize table = tableView_->bounds().size;
  // The button lives in the table's content, whose y 0 is drawn `top` below the table's upper edge
  // when at rest, so `top` is taken off to centre it. With a table 700 high, L 50 and top 64, y is
  // 325 - 64 = 261, drawn at 325 with 325 left below.
  goToStoreButton_->setFrame(
      {{(table.width - kGoToStoreButtonWidth) / 2, (table.height - L) / 2 - top}, {kGoToStoreButtonWidth, L}});
  const CGSize hint = hintLabel_->bounds().size;
  // Hangs on the button's new frame, so it has to come after it: with the button at y 261 and a
  // hint 20 high, y is 261 - 25 - 20 = 216.
  hintLabel_->setFrame({{(view()->bounds().size.width - hint.width) / 2,
                         CGRectGetMinY(goToStoreButton_->frame()) - kHintGap - hint.height},
                        hint});
  // During a refresh the spinner's height stays part of the inset; without it a layout pass would
  // slide the content over the spinner. It is added after the empty state is placed, so that does
  // not shift.
  if (lx_isRefreshing(*tableView_)) top += UIRefreshControl::kHeight;
  // The inset is read, changed at the top only and written back, so the other three edges keep
  // their values. The old top is saved for the resting test below.
  UIEdgeInsets inset = tableView_->contentInset();
  const double oldTop = inset.top;
  inset.top = top;
  tableView_->setContentInset(inset);
  tableView_->setScrollIndicatorInsets(inset);
  // Content resting at its top stays at the top, clear of the bar.
  if (tableView_->contentOffset().y == -oldTop && oldTop != top)
    tableView_->setContentOffset({tableView_->contentOffset().x, -top});
  // Layout may have moved the manage button, so an open popover is presented again at the new
  // place, without animation.
  if (popover_ && popover_->isPopoverVisible()) {
    CGRect rect;
    Ref<UIView> in;
    popoverControllerWillRepositionPopoverToRect(rect, in);
    popover_->presentPopoverFromRect(rect, in, UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown, false);
  }
}

void LXSubscriptionUpdateViewController::viewWillAppear(bool animated) {
  LXBarViewController::viewWillAppear(animated);
  // Read marks set while the screen was covered show.
  if (tableView_) tableView_->reloadData();
}

// Stops both spinners but does not cancel a request: its reply still has the current generation
// and is taken in while the screen is covered.
void LXSubscriptionUpdateViewController::viewWillDisappear(bool animated) {
  LXBarViewController::viewWillDisappear(animated);
  if (!tableView_) return;
  if (lx_isRefreshing(*tableView_)) lx_refreshControl(*tableView_)->endRefreshing();
  UIInfiniteScrollingView* bottom = infiniteScrollingView(*tableView_);
  if (bottom && bottom->state() != UIInfiniteScrollingStateStopped) bottom->stopAnimating();
}

void LXSubscriptionUpdateViewController::lx_setupPullToRefreshView() {
  Weak<LXSubscriptionUpdateViewController> weak = weakSelfAs<LXSubscriptionUpdateViewController>();
  lx_addPullToRefreshWithActionHandler(*tableView_, [weak] {
    if (auto self = weak.lock()) self->lx_reloadSubscriptions();
  });
}

void LXSubscriptionUpdateViewController::lx_setupInfiniteScrolling() {
  Weak<LXSubscriptionUpdateViewController> weak = weakSelfAs<LXSubscriptionUpdateViewController>();
  addInfiniteScrollingWithActionHandler(*tableView_, [weak] {
    if (auto self = weak.lock()) self->lx_loadMoreSubscriptions(false);
  });
}

// The reply of a further page under way will be dropped as outdated, so its spinner is stopped now
// and does not turn on until the reload ends.
void LXSubscriptionUpdateViewController::lx_reloadSubscriptions() {
  if (tableView_) {
    UIInfiniteScrollingView* bottom = infiniteScrollingView(*tableView_);
    if (bottom && bottom->state() != UIInfiniteScrollingStateStopped) bottom->stopAnimating();
  }
  lx_loadMoreSubscriptions(true);
}

// Requests one page. A reload does not wait for a pending page but outdates it; a further page is
// skipped while another is pending. With 40 items held, a further page asks for start 40 and a
// reload for start 0.
void LXSubscriptionUpdateViewController::lx_loadMoreSubscriptions(bool reload) {
  if (reload) {
    // Raised before it is copied below, so this reload carries the new number. If a page left
    // under 3 and a reload makes it 4, the page's reply compares 3 with 4 and is dropped.
    ++generation_;
    // The outdated page returns before it would clear this flag. Left set, it would block further
    // pages for good.
    loadingMore_ = false;
  } else if (loadingMore_) {
    return;
  }
  const uint64_t generation = generation_;
  Ref<LXAPISession> api = session();
  // Tested before loadingMore_ is set, so a missing session cannot leave the flag standing.
  if (!api) return pageFailed(reload);
  if (!reload) loadingMore_ = true;
  // The callbacks hold the screen strongly, so a screen that was closed in the meantime stays
  // alive until the request lets go of them.
  Ref<LXSubscriptionUpdateViewController> self = selfAs<LXSubscriptionUpdateViewController>();
  api->GET(
      "feeds", Value::dictionary({{"start", lx_numberValue(reload ? uint64_t(0) : uint64_t(data_.size()))}}),
      [self, reload, generation](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& json) {
        // A page asked for before the last reload belongs to a list that is gone.
        if (generation != self->generation_) return;
        // Comes after the generation test, so an outdated reply cannot clear the flag that belongs
        // to a newer page.
        if (!reload) self->loadingMore_ = false;
        self->pageArrived(reload, json, totalOf(response));
      },
      [self, reload, generation](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                 const Value&) {
        if (generation != self->generation_) return;
        if (!reload) self->loadingMore_ = false;
        self->pageFailed(reload);
      });
}

// Takes in one reply. If itemsFromReply refuses it, the reply is treated like a network failure
// and data_ stays as it was, so a page is added whole or not at all.
void LXSubscriptionUpdateViewController::pageArrived(bool reload, const Value& json, int64_t total) {
  std::optional<std::vector<Ref<LXUpdatedChapter>>> page = LXUpdatedChapter::itemsFromReply(json);
  if (!page) return pageFailed(reload);
  // Read from the reply itself, because the page may be moved into data_ before this is used.
  const bool empty = json.arrayItems().empty();
  if (reload) listLoaded_ = true;
  if (reload) data_ = std::move(*page);
  else data_.insert(data_.end(), page->begin(), page->end());
  if (!tableView_) return;
  tableView_->reloadData();
  // With a total of 45 and pages of 20, the sizes 20 and 40 leave more to load and 45 ends the
  // list. A missing count arrives as 0, so any size counts as complete.
  const bool allHeld = data_.size() >= uint64_t(total);
  UIInfiniteScrollingView* bottom = infiniteScrollingView(*tableView_);
  if (!reload && (allHeld || empty)) {
    // An empty page ends the list too, whatever the count claims.
    if (bottom && bottom->state() != UIInfiniteScrollingStateStopped) bottom->stopAnimating();
    setShowsInfiniteScrolling(*tableView_, false);
  } else if (reload && !allHeld) {
    // An earlier run to the end of the list may have switched this off, so a reload that leaves
    // more to fetch switches it on again.
    setShowsInfiniteScrolling(*tableView_, true);
  }
  updateEmptyState();
  stopIndicators();
}

// Rows already held are kept. A failed reload over a filled list shows just the message, and a
// failed further page leaves listLoaded_ alone.
void LXSubscriptionUpdateViewController::pageFailed(bool reload) {
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
  // A list that failed to load is not an empty one: the error with its retry stands in.
  if (reload && data_.empty()) listLoaded_ = false;
  if (!tableView_) return;
  stopIndicators();
  updateEmptyState();
}

// Shared by the end of a reload and of a further page, so it looks at both spinners and stops
// those that run. The caller must have made sure that tableView_ is set.
void LXSubscriptionUpdateViewController::stopIndicators() {
  UIInfiniteScrollingView* bottom = infiniteScrollingView(*tableView_);
  if (bottom && bottom->state() != UIInfiniteScrollingStateStopped) bottom->stopAnimating();
  if (lx_isRefreshing(*tableView_)) lx_refreshControl(*tableView_)->endRefreshing();
}

// Picks one of three states: not loaded shows the error view alone, loaded without items shows
// hint and button, loaded with items shows neither. Call it after each change of data_ or
// listLoaded_.
void LXSubscriptionUpdateViewController::updateEmptyState() {
  errorView_->setHidden(listLoaded_);
  const bool hidden = !listLoaded_ || !data_.empty();
  hintLabel_->setHidden(hidden);
  goToStoreButton_->setHidden(hidden);
}

void LXSubscriptionUpdateViewController::_goToStore() {
  if (auto root = lx_rootViewController(*this)) root->openStore();
}

int64_t LXSubscriptionUpdateViewController::numberOfRowsInSection(UITableView&, int64_t) {
  return int64_t(data_.size());
}

Ref<UITableViewCell> LXSubscriptionUpdateViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                              NSIndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<LXChapterUpdateNotificationCell>(
      tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath));
  // at() throws for a row past the end. Rows stay in range because the code that replaces or
  // extends data_ follows up with reloadData.
  cell->setupWithChapter(*data_.at(size_t(indexPath.row())));
  return cell;
}

// Measures a row by filling one off-screen cell that serves all rows. Width, content and layout
// must be in place, in this order, before height() is asked.
double LXSubscriptionUpdateViewController::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  if (!prototypeCell_) prototypeCell_ = LXChapterUpdateNotificationCell::create();
  // Measured at the table's width, so the abstract wraps as it will on screen.
  prototypeCell_->setFrame({{0, 0}, {tableView.bounds().size.width, prototypeCell_->bounds().size.height}});
  prototypeCell_->setupWithChapter(*data_.at(size_t(indexPath.row())));
  prototypeCell_->layoutIfNeeded();
  return prototypeCell_->height();
}

void LXSubscriptionUpdateViewController::didSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
  if (size_t(indexPath.row()) >= data_.size()) return;
  // A counted reference of its own, so the item stays valid below even if the list changes during
  // the marking.
  Ref<LXUpdatedChapter> chapter = data_[size_t(indexPath.row())];
  // Done before the payload test, so a tapped row becomes read whether or not there is a chapter
  // to open.
  _markItemAtIndexPathAsRead(indexPath);
  if (!chapter->payload) return;
  // For worksId 12 and chapterId 345 the query reads worksID=12&chapterID=345; both are plain
  // digits and need no escaping.
  const std::string url = "qor://open_composite_web_reader?worksID=" + std::to_string(chapter->payload->worksId) +
                          "&chapterID=" + std::to_string(chapter->payload->chapterId);
  zk_openURL(*UIApplication::sharedApplication(), url,
             Value::dictionary({{LXOpenURLFromViewControllerKey, std::string(kClassName)}}), selfAs<UIViewController>());
}

// Serves both tap and swipe. An item already read returns early, so opening it again sends no
// second request.
void LXSubscriptionUpdateViewController::_markItemAtIndexPathAsRead(NSIndexPath indexPath) {
  if (size_t(indexPath.row()) >= data_.size()) return;
  LXUpdatedChapter& chapter = *data_[size_t(indexPath.row())];
  if (chapter.hasRead) return;
  // Optimistic: the mark stays whatever the server answers.
  chapter.hasRead = true;
  tableView_->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimationNone);
  Ref<LXAPISession> api = session();
  if (!api) return;
  Weak<LXSubscriptionUpdateViewController> weak = weakSelfAs<LXSubscriptionUpdateViewController>();
  // The cast writes a negative id as its unsigned counterpart, -1 as 4294967295; ids from 0 up are
  // unchanged.
  api->PUT(
      "feeds/" + std::to_string(uint32_t(chapter.id)) + "/read", Value(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        // Counts are fetched only after the server has accepted the mark; asked for earlier, they
        // could still include this item.
        if (auto self = weak.lock()) self->reloadUnreadCounts();
      },
      nullptr);
}

void LXSubscriptionUpdateViewController::reloadUnreadCounts() {
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  if (const Ref<LXUser>& user = context->user()) user->updateNumberOfUnreadNotificationsWithContext(context);
}

// Lets the table consider each row; editingStyleForRowAtIndexPath then decides which ones really
// swipe.
bool LXSubscriptionUpdateViewController::canEditRowAtIndexPath(UITableView&, NSIndexPath) { return true; }

// Empty because the work of a swipe is done by the handler of the row action.
void LXSubscriptionUpdateViewController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle, NSIndexPath) {}

UITableViewCellEditingStyle LXSubscriptionUpdateViewController::editingStyleForRowAtIndexPath(UITableView&,
                                                                                             NSIndexPath indexPath) {
  // The delete style only lets an unread row swipe; nothing is ever deleted.
  const size_t row = size_t(indexPath.row());
  return row < data_.size() && !data_[row]->hasRead ? UITableViewCellEditingStyleDelete
                                                     : UITableViewCellEditingStyleNone;
}

std::vector<Ref<UITableViewRowAction>> LXSubscriptionUpdateViewController::editActionsForRowAtIndexPath(
    UITableView&, NSIndexPath indexPath) {
  const size_t row = size_t(indexPath.row());
  if (row >= data_.size() || data_[row]->hasRead) return {};
  Weak<LXSubscriptionUpdateViewController> weak = weakSelfAs<LXSubscriptionUpdateViewController>();
  // The row may have been marked or the list replaced while the action was open;
  // _markItemAtIndexPathAsRead tests range and read mark again.
  auto mark = UITableViewRowAction::rowActionWithStyle(UITableViewRowActionStyleNormal,
                                                       lx_localizedString("Mark as read"),
                                                       [weak](UITableViewRowAction&, NSIndexPath path) {
                                                         if (auto self = weak.lock()) self->_markItemAtIndexPathAsRead(path);
                                                       });
  mark->setBackgroundColor(zk_lightBlueColor());
  return {mark};
}

// Sheet and popover are built on first use and then kept. Both report to this screen as their
// delegate, so the same three methods below serve either one.
void LXSubscriptionUpdateViewController::lx_manageButtonTouched() {
  Ref<LXManageSubscriptionDelegate> self =
      std::static_pointer_cast<LXManageSubscriptionDelegate>(selfAs<LXSubscriptionUpdateViewController>());
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPhone) {
    if (!actionSheet_) {
      actionSheet_ = LXManageSubscriptionActionSheet::create(view()->bounds());
      actionSheet_->setDelegate(self);
    }
    actionSheet_->show();
    return;
  }
  if (!popover_) {
    auto content = LXManageSubscriptionPopover::create();
    content->setDelegate(self);
    popover_ = UIPopoverController::createWithContentViewController(content);
    popover_->setBackgroundColor(zk_lightBackgroundColor());
    const LXLayoutConstants& constants = lx_currentLayoutConstants();
    // Room for two large buttons, two insets and the gap between the buttons: with 50, 20 and a
    // gap of 10 the height is 2 * 70 + 10 = 150.
    popover_->setPopoverContentSize(
        {kPopoverWidth, 2 * (constants.buttonLengthLarge() + constants.defaultContentInset()) +
                            LXManageSubscriptionPopover::kButtonGap});
  }
  CGRect rect;
  Ref<UIView> in;
  popoverControllerWillRepositionPopoverToRect(rect, in);
  popover_->presentPopoverFromRect(rect, in, UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown, true);
}

void LXSubscriptionUpdateViewController::popoverControllerWillRepositionPopoverToRect(CGRect& rect,
                                                                                     Ref<UIView>& view) {
  view = bar();
  // A frame is given in the superview's coordinates, so the conversion to the bar starts there.
  // Without a superview the frame is used unconverted.
  rect = manageButton_->superview() ? manageButton_->superview()->convertRectToView(manageButton_->frame(), view.get())
                                    : manageButton_->frame();
}

void LXSubscriptionUpdateViewController::manageSubscriptionActionSheetManageSubscriptionButtonTouched() {
  // Closed without animation, so the popover does not linger over the screen pushed below. On
  // phones popover_ is null.
  if (popover_) popover_->dismissPopoverAnimated(false);
  Ref<LXRouter> router = LXAppContext::sharedContext()->router();
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  if (!router || !root) return;
  if (Ref<UIViewController> screen = router->match("/subscription/", Value())) root->lx_pushViewController(screen, true);
}

// Marks the items held at once, and they stay marked without a session or after a failed request.
// The request names no ids, unlike the one for a single item.
void LXSubscriptionUpdateViewController::manageSubscriptionActionSheetMarkAllAsReadButtonTouched() {
  if (popover_) popover_->dismissPopoverAnimated(false);
  for (const Ref<LXUpdatedChapter>& chapter : data_) chapter->hasRead = true;
  if (tableView_) tableView_->reloadData();
  Ref<LXAPISession> api = session();
  if (!api) return;
  Weak<LXSubscriptionUpdateViewController> weak = weakSelfAs<LXSubscriptionUpdateViewController>();
  api->PUT(
      "feeds/read_all", Value(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) self->reloadUnreadCounts();
      },
      nullptr);
}

void LXSubscriptionUpdateViewController::manageSubscriptionActionSheetSetMarkAllAsReadButtonEnable(
    LXPrimaryButton& button) {
  // Depends on the list having items, not on their read marks: a list that is read throughout
  // still enables the button.
  button.setEnabled(!data_.empty());
}
