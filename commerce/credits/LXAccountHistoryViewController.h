#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/NSURLResponse.h"
#include "web/base/LXListPagination.h"
#include "web/base/LXTemplateScreen.h"

// 0 the credit top-ups, 1 the purchases.
using LXAccountHistoryKind = uint64_t;
inline constexpr LXAccountHistoryKind LXAccountHistoryKindTopup = 0;
inline constexpr LXAccountHistoryKind LXAccountHistoryKindPurchase = 1;

// One of the user's two histories on its template, page after page from the
// server as the user scrolls to the end (20 a page, 40 on a tablet, up to the
// reply's "X-Count"); a pull starts over and drops any further page still on
// its way. The screen has no links of its own. Main thread only.
class LXAccountHistoryViewController : public LXTemplateScreen {
 public:
  static constexpr const char* kClassName = "LXAccountHistoryViewController";

  // A kind other than the two is a programming error.
  static Ref<LXAccountHistoryViewController> initWithAccountHistoryKind(LXAccountHistoryKind kind);
  explicit LXAccountHistoryViewController(LXAccountHistoryKind kind);

  LXAccountHistoryKind accountHistoryKind() const { return kind_; }
  const LXListPagination& pagination() const { return pagination_; }
  // "credit/deposits" or "purchases".
  const char* serverPath() const;
  // Whether the loading row at the end is offered.
  bool showsInfiniteScrolling() const;

  void viewDidLoad() override;

  // The first page, replacing the list.
  void _reloadData();
  // The next page, appended.
  void _loadMoreData();

 protected:
  void loadFirstStep() override;
  bool performAction(const std::string&, const std::string&) override { return false; }
  std::map<std::string, JSContext::Function> bridgeMembers() override { return {}; }
  void templateDidLoad() override;

 private:
  void readTotal(const Ref<NSHTTPURLResponse>& response);
  void reloadDidSucceed(const Value& reply, const Ref<NSHTTPURLResponse>& response);
  void reloadDidFail();
  void setShowsInfiniteScrolling(bool shows);
  void stopInfiniteScrollingAnimation();

  LXAccountHistoryKind kind_;
  LXListPagination pagination_;
};
