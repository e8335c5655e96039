/*
 * Shows two paged lists of subscriptions, current and past, in one table that draws its rows from
 * the selected tab's entry in tabs_. Selecting an unloaded tab, scrolling to the end or tapping
 * refresh leads to lx_loadMoreData(), and the reply ends in pageArrived() or pageFailed() with the
 * tab it was asked for, so it reaches the right list even after a switch. A cancellation takes the
 * row out first and asks the server afterwards; a refusal puts the row back. After these changes
 * lx_updateNoSubscriptionLabelStyle() decides between list, hint and error.
 */
#include "library/LXManageSubscriptionViewController.h"

#include <algorithm>
#include <cmath>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "app/LXRouter.h"
#include "foundation/ZKStringUtilities.h"
#include "library/LXSubscriptionCell.h"
#include "platform/net/NSURLResponse.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXNumberValue.h"

namespace {

// What an entry of either tab must hold to be drawn and opened.
constexpr LXReplyField kSubscriptionFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"works_id", LXReplyFieldKind::Integer},
};

Ref<LXAPISession> session() { return LXAppContext::sharedContext()->apiSession(); }

// "X-Count" as a signed total: absent or unreadable 0, out of range saturated.
int64_t totalOf(const Ref<NSHTTPURLResponse>& response) {
  // A total left at 0 makes pageArrived() end the tab after the page it came with.
  int64_t total = 0;
  if (response) zk_scanIntegerValue(response->valueForHTTPHeaderField("X-Count"), &total);
  return total;
}

void showNetworkFailure() {
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
}

}  // namespace

Ref<LXManageSubscriptionViewController> LXManageSubscriptionViewController::initWithNibName() {
  auto screen = std::make_shared<LXManageSubscriptionViewController>();
  screen->setUp();
  return screen;
}

LXManageSubscriptionViewController::LXManageSubscriptionViewController() = default;

void LXManageSubscriptionViewController::setUp() { setLeftItem(LXBarViewControllerLeftItemPlainGoBack); }

size_t LXManageSubscriptionViewController::selectedTab() const {
  // Everything except segment 1 counts as tab 0, also before the control exists, so the result can
  // index tabs_ unchecked.
  return segmentedControl_ && segmentedControl_->selectedSegmentIndex() == 1 ? 1 : 0;
}

const std::vector<Ref<LXSubscription>>& LXManageSubscriptionViewController::data() const {
  return tabs_[selectedTab()].items;
}

bool LXManageSubscriptionViewController::canLoadMoreData() const { return tabs_[selectedTab()].canLoadMore; }

void LXManageSubscriptionViewController::viewDidLoad() {
  LXBarViewController::viewDidLoad();
  bar()->setShowsBottomLine(true);
  Ref<LXManageSubscriptionViewController> self = selfAs<LXManageSubscriptionViewController>();
  // The controls made below belong to this screen, so their handlers hold it weakly to avoid a
  // cycle.
  Weak<LXManageSubscriptionViewController> weak = self;
  segmentedControl_ = LXSegmentedControl::initWithItems(
      {lx_localizedString("Subscribing"), lx_localizedString("History Subscription")}, CGRectZero);
  segmentedControl_->setTitleFont(zk_systemFontOfSize(kSegmentedControlFontSize));
  segmentedControl_->addTarget(self, "lx_segmentedControlIndexChanged", UIControlEventValueChanged,
                               [weak](UIResponder&, NSObject*, UIEvent*) {
                                 if (auto screen = weak.lock()) screen->lx_segmentedControlIndexChanged();
                               });

  tableView_ = UITableView::create(contentView()->bounds(), UITableViewStylePlain);
  // Both identifiers create the same class, but cells are reused per identifier, so a cell set up
  // for one tab does not turn up in the other.
  tableView_->registerClass([] { return LXSubscriptionCell::create(); }, kSubscribingCellIdentifier);
  tableView_->registerClass([] { return LXSubscriptionCell::create(); }, kSubscribedCellIdentifier);
  tableView_->setSeparatorColor(UIColor::clearColor());
  tableView_->setBackgroundColor(UIColor::clearColor());
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));

  hintLabel_ = UILabel::create();
  hintLabel_->setText(lx_localizedString("No subscription"));
  hintLabel_->setTextColor(zk_grayColor());
  hintLabel_->setFont(zk_systemFontOfSize(lx_currentLayoutConstants().subInfoTextSize()));
  hintLabel_->sizeToFit();
  hintLabel_->setHidden(true);
  tableView_->addSubview(hintLabel_);

  addInfiniteScrollingWithActionHandler(*tableView_, [weak] {
    if (auto screen = weak.lock()) screen->lx_loadMoreData();
  });
  contentView()->addSubview(tableView_);
  bar()->addSubview(segmentedControl_);

  errorView_ = LXScreenErrorView::create("LXManageSubscriptionViewController.refreshButton.title");
  // Refresh goes through triggerInfiniteScrolling() so that the spinner starts together with the
  // request.
  errorView_->refreshButton()->addTarget(self, "_didClickRefreshButton:", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto screen = weak.lock()) screen->triggerInfiniteScrolling();
                                         });
  errorView_->setHidden(true);
  // Its picture and button are placed by constraints: a fitted size of its own would be empty.
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView()->addSubview(errorView_);
  NSLayoutConstraint::activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(contentView()->centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(contentView()->centerYAnchor()),
  });
  // Both tabs start over with no rows and a start of 0. This has to come before the first load,
  // which reads its start from here, and the tab is selected first because the request takes its
  // tab from the control.
  tabs_ = {};
  segmentedControl_->setSelectedSegmentIndex(0);
  triggerInfiniteScrolling();
}

void LXManageSubscriptionViewController::viewDidLayoutSubviews() {
  LXBarViewController::viewDidLayoutSubviews();
  // The subviews placed below are made in viewDidLoad(), so an earlier layout pass has nothing to
  // do.
  if (!tableView_) return;
  const CGRect B = bar()->bounds();
  const Ref<UIView>& left = leftItemView();
  // Without a left item a rectangle of no width at the bar's left edge stands in for it, and the
  // control then spans the whole bar.
  const CGRect L = left ? left->frame() : CGRect{{CGRectGetMinX(B), 0}, {0, B.size.height}};
  // Centred on the left item: one at y 20 with height 44 gives 20 + (44 - 30) / 2 = 27.
  const double y = CGRectGetMinY(L) + std::round((L.size.height - kSegmentedControlHeight) / 2);
  // As far from the right edge as the back button takes from the left.
  const double width = (CGRectGetMaxX(B) - CGRectGetMaxX(L)) - (CGRectGetMaxX(L) - CGRectGetMinX(B));
  // In a bar 320 wide with a back button ending at 60, the width is 260 - 60 = 200 and the control
  // runs from 60 to 260. A button past the middle would make the width negative, hence the floor
  // of 0.
  segmentedControl_->setFrame({{CGRectGetMaxX(L), y}, {std::max(0.0, width), kSegmentedControlHeight}});
  tableView_->setFrame(contentView()->bounds());
  const double top = CGRectGetMaxY(bar()->frame()) - view()->bounds().origin.y;
  // Read before the new inset is set, because the check below needs the old value to tell whether
  // the list was resting at its top.
  const double oldTop = tableView_->contentInset().top;
  UIEdgeInsets inset = tableView_->contentInset();
  inset.top = top;
  tableView_->setContentInset(inset);
  tableView_->setScrollIndicatorInsets(inset);
  // A list resting at its top stays there, clear of the bar.
  if (tableView_->contentOffset().y == -oldTop && oldTop != top)
    tableView_->setContentOffset({tableView_->contentOffset().x, -top});
  layoutHintLabel();
}

void LXManageSubscriptionViewController::layoutHintLabel() {
  // The label lies inside the table, so its y counts from the content's origin, which at rest sits
  // below the bar. In a view 568 high, with a hint of 18 and a bar ending at 64, y is 275 - 64 -
  // 30 = 181. That appears at 245, one control height above the middle.
  const CGSize size = view()->bounds().size;
  const CGSize hint = hintLabel_->bounds().size;
  const double top = CGRectGetMaxY(bar()->frame()) - view()->bounds().origin.y;
  hintLabel_->setFrame({{(size.width - hint.width) / 2,
                         (size.height - hint.height) / 2 - top - segmentedControl_->bounds().size.height},
                        hint});
}

void LXManageSubscriptionViewController::viewWillDisappear(bool animated) {
  LXBarViewController::viewWillDisappear(animated);
  // Only the spinner stops. A request under way goes on and still fills its tab.
  stopInfiniteScrolling();
}

void LXManageSubscriptionViewController::triggerInfiniteScrolling() {
  // The spinner starts before the load because the load can fail at once when there is no session,
  // and pageFailed() then stops it. In the other order it would be left turning.
  if (UIInfiniteScrollingView* loader = infiniteScrollingView(*tableView_)) loader->startAnimating();
  lx_loadMoreData();
}

void LXManageSubscriptionViewController::stopInfiniteScrolling() {
  if (!tableView_) return;
  if (UIInfiniteScrollingView* loader = infiniteScrollingView(*tableView_)) loader->stopAnimating();
}

void LXManageSubscriptionViewController::lx_segmentedControlIndexChanged() {
  // The table and its spinner are shared by both tabs, so what the previous tab was showing is
  // cleared before this tab's own state is applied.
  stopInfiniteScrolling();
  const Tab& tab = tabs_[selectedTab()];
  setShowsInfiniteScrolling(*tableView_, tab.canLoadMore);
  if (tab.loading) {
    // The tab's page is on its way: its spinner shows again meanwhile.
    if (UIInfiniteScrollingView* loader = infiniteScrollingView(*tableView_)) loader->startAnimating();
  } else if (tab.items.empty() && tab.canLoadMore) {
    // Reached on a tab's first showing, and again after its first page failed, since a failure
    // leaves canLoadMore set. A tab that has rows, or is known to be finished, is shown from
    // memory without a request.
    triggerInfiniteScrolling();
  }
  tableView_->reloadData();
  lx_updateNoSubscriptionLabelStyle();
}

void LXManageSubscriptionViewController::lx_updateNoSubscriptionLabelStyle() {
  if (!hintLabel_) return;
  const size_t shown = selectedTab();
  const Tab& tab = tabs_[shown];
  // Rows outrank an earlier failure. The list can be emptied by cancellations, a page can fail
  // meanwhile, and a refused cancellation can then put a row back while the flag is still set.
  const bool failed = tab.failed && tab.items.empty();
  if (errorView_) errorView_->setHidden(!failed);
  // The hint needs a tab that is both empty and finished. While the first page is still awaited
  // canLoadMore is true, and neither hint nor error shows.
  hintLabel_->setHidden(failed || tab.canLoadMore || !tab.items.empty());
  hintLabel_->setText(lx_localizedString(shown == 0 ? "No subscription" : "No subscription history"));
  // The text must be set before the fit, and the fit made before the layout, which centres the
  // label by its fitted size.
  hintLabel_->sizeToFit();
  layoutHintLabel();
}

void LXManageSubscriptionViewController::lx_loadMoreData() {
  const size_t tab = selectedTab();
  // One request per tab at a time. A second one would carry the same start and append the same
  // rows twice. The flag is kept per tab, so the other tab can still load.
  if (tabs_[tab].loading) return;
  Ref<LXAPISession> api = session();
  if (!api) {
    // Treated like a failed request, so the spinner stops and an empty tab shows its error.
    pageFailed(tab);
    return;
  }
  tabs_[tab].loading = true;
  // The spinner stands in for the error while the tab tries again.
  tabs_[tab].failed = false;
  if (tab == selectedTab()) lx_updateNoSubscriptionLabelStyle();
  // Held strongly, unlike in the control handlers: the screen stays alive for the reply, and both
  // handlers clear the loading flag that blocks further requests.
  Ref<LXManageSubscriptionViewController> self = selfAs<LXManageSubscriptionViewController>();
  // The tab's index doubles as the history flag: 0 asks for current subscriptions, 1 for past
  // ones.
  api->GET(
      "subscriptions",
      Value::dictionary({{"is_in_history", lx_numberValue(tab)},
                         {"start", lx_numberValue(tabs_[tab].nextStart)},
                         {"limit", lx_numberValue(kPageSize)}}),
      [self, tab](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& json) {
        self->pageArrived(tab, json, totalOf(response));
      },
      [self, tab](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        self->pageFailed(tab);
      });
}

void LXManageSubscriptionViewController::pageArrived(size_t tab, const Value& json, int64_t total) {
  Tab& list = tabs_[tab];
  list.loading = false;
  // A page none of whose entries can be read is no empty tab.
  std::optional<std::vector<Ref<LXSubscription>>> models;
  if (!lx_checkReplyRows(json, kSubscriptionFields, "Subscription").failed())
    models = LXSubscription::arrayOfModelsFromDictionaries(json);
  if (!models) {
    // Neither nextStart nor canLoadMore has changed yet, so the next attempt asks for the same
    // page again.
    pageFailed(tab);
    return;
  }
  // Counted from the raw reply and not from the models, which may be fewer.
  const Value::Array& elements = json.arrayItems();
  for (Ref<LXSubscription>& subscription : *models) list.items.push_back(std::move(subscription));
  // The next page starts after every element sent, those left out too; a
  // page without any, or a start past the total, ends the tab.
  list.nextStart += elements.size();
  // With a total of 45, pages of 20 bring the start to 20, then 40, and the last 5 elements bring
  // it to 45, which ends the tab. A negative total is caught first, because the cast would turn it
  // into a huge number and the tab would never reach it.
  if (elements.empty() || total < 0 || list.nextStart >= uint64_t(total)) list.canLoadMore = false;
  // A reply for the other tab only fills that tab's list: the one shown keeps
  // its rows and its spinner.
  if (tab != selectedTab() || !tableView_) return;
  tableView_->reloadData();
  stopInfiniteScrolling();
  // Scrolling is switched off only for a finished tab; lx_segmentedControlIndexChanged() sets it
  // anew for whichever tab comes next.
  if (!list.canLoadMore) setShowsInfiniteScrolling(*tableView_, false);
  lx_updateNoSubscriptionLabelStyle();
}

void LXManageSubscriptionViewController::pageFailed(size_t tab) {
  tabs_[tab].loading = false;
  // A tab that never got its list is not an empty one.
  tabs_[tab].failed = tabs_[tab].items.empty();
  // The notice appears whichever tab is showing, but the spinner and the labels are touched only
  // if the failed tab is the one on screen.
  showNetworkFailure();
  if (tab != selectedTab()) return;
  stopInfiniteScrolling();
  lx_updateNoSubscriptionLabelStyle();
}

int64_t LXManageSubscriptionViewController::numberOfRowsInSection(UITableView&, int64_t) {
  return int64_t(data().size());
}

Ref<UITableViewCell> LXManageSubscriptionViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                              NSIndexPath indexPath) {
  const bool subscribing = selectedTab() == 0;
  // Both identifiers were registered with LXSubscriptionCell, which the cast relies on. The flag
  // passed to the cell follows the same tab as the identifier.
  auto cell = std::dynamic_pointer_cast<LXSubscriptionCell>(tableView.dequeueReusableCellWithIdentifier(
      subscribing ? kSubscribingCellIdentifier : kSubscribedCellIdentifier, indexPath));
  cell->setupWithSubscription(*data().at(size_t(indexPath.row())), subscribing);
  return cell;
}

double LXManageSubscriptionViewController::heightForRowAtIndexPath(UITableView&, NSIndexPath) {
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  // A cover of 60 with a padding of 10 gives rows of 80, the same for both tabs.
  return constants.coverHeightSmall() + 2 * constants.manageSubscriptionCellPadding();
}

void LXManageSubscriptionViewController::didSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
  // Checked against the current list, so a row that no longer exists opens nothing.
  if (size_t(indexPath.row()) >= data().size()) return;
  const uint64_t worksID = data()[size_t(indexPath.row())]->worksId;
  Ref<LXRouter> router = LXAppContext::sharedContext()->router();
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  if (!router || !root) return;
  // A route that yields no screen leaves the tap without effect.
  if (auto profile = router->match("/profile/", Value::dictionary({{"worksID", lx_numberValue(worksID)}})))
    root->lx_pushViewController(profile, true);
}

UITableViewCellEditingStyle LXManageSubscriptionViewController::editingStyleForRowAtIndexPath(UITableView&,
                                                                                             NSIndexPath) {
  return selectedTab() == 0 ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

std::string LXManageSubscriptionViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView&,
                                                                                                 NSIndexPath) {
  return lx_localizedString("Cancel subscription");
}

std::vector<Ref<UITableViewRowAction>> LXManageSubscriptionViewController::editActionsForRowAtIndexPath(
    UITableView&, NSIndexPath) {
  // History rows offer nothing to cancel. For current ones this action and commitEditingStyle()
  // both end in _deleteItemAtIndexPath(), so either way the user is asked first.
  if (selectedTab() != 0) return {};
  Weak<LXManageSubscriptionViewController> weak = weakSelfAs<LXManageSubscriptionViewController>();
  auto cancel = UITableViewRowAction::rowActionWithStyle(
      UITableViewRowActionStyleDefault, lx_localizedString("Cancel subscription"),
      [weak](UITableViewRowAction&, NSIndexPath path) {
        if (auto self = weak.lock()) self->_deleteItemAtIndexPath(path);
      });
  cancel->setBackgroundColor(zk_redColor());
  return {cancel};
}

void LXManageSubscriptionViewController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                                                            NSIndexPath indexPath) {
  if (style == UITableViewCellEditingStyleDelete) _deleteItemAtIndexPath(indexPath);
}

void LXManageSubscriptionViewController::_deleteItemAtIndexPath(NSIndexPath indexPath) {
  // Nothing changes until "Unsubscribe" is tapped; "Keep subscription" has no handler.
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("Cancel subscription?"), lx_localizedString("You will not receive notificaton any further"),
      UIAlertControllerStyleAlert);
  Weak<LXManageSubscriptionViewController> weak = weakSelfAs<LXManageSubscriptionViewController>();
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("Unsubscribe"), UIAlertActionStyleDefault, [weak, indexPath](UIAlertAction&) {
        auto self = weak.lock();
        // The alert may stay up while the lists change. The index path means a row of tab 0, so
        // another selected tab or a row past the end drops the request.
        if (!self || self->selectedTab() != 0) return;
        std::vector<Ref<LXSubscription>>& items = self->tabs_[0].items;
        const size_t row = size_t(indexPath.row());
        if (row >= items.size()) return;
        // Keeps the subscription alive past the erase, since unsubscribe() still needs its id and
        // may have to put it back.
        Ref<LXSubscription> subscription = items[row];
        // The list shrinks before the table is told, because UITableView checks its row count
        // against the data source when rows are deleted.
        items.erase(items.begin() + std::ptrdiff_t(row));
        self->tableView_->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);
        self->unsubscribe(subscription, row);
      }));
  alert->addAction(
      UIAlertAction::actionWithTitle(lx_localizedString("Keep subscription"), UIAlertActionStyleCancel, nullptr));
  presentViewController(alert, true);
}

void LXManageSubscriptionViewController::unsubscribe(const Ref<LXSubscription>& subscription, size_t row) {
  // The row has already left the list and the table when this runs.
  Weak<LXManageSubscriptionViewController> weak = weakSelfAs<LXManageSubscriptionViewController>();
  // A refusal puts the row back where it was, so the list never claims a
  // cancellation the server did not make.
  auto putBack = [weak, subscription, row] {
    showNetworkFailure();
    auto self = weak.lock();
    if (!self) return;
    std::vector<Ref<LXSubscription>>& items = self->tabs_[0].items;
    // The list may have shrunk since. Row 5 goes back to its place in a list of 8, but to the end,
    // at 3, in a list of 3.
    const size_t at = std::min(row, items.size());
    items.insert(items.begin() + std::ptrdiff_t(at), subscription);
    // With the history tab showing, only the list is mended; the table reloads from it when the
    // user switches back.
    if (self->selectedTab() == 0 && self->tableView_)
      self->tableView_->insertRowsAtIndexPaths({NSIndexPath::indexPathForRow(int64_t(at), 0)},
                                               UITableViewRowAnimationFade);
    self->lx_updateNoSubscriptionLabelStyle();
  };
  Ref<LXAPISession> api = session();
  if (!api) return putBack();
  Teleport::unsubscribeWorksWithID(
      api, subscription->worksId,
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        // If that was the last row of a finished tab, the hint appears here, once the server has
        // agreed.
        if (auto self = weak.lock()) self->lx_updateNoSubscriptionLabelStyle();
      },
      [putBack](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        putBack();
      });
}
