#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURLResponse.h"
#include "store/categories/LXStoreCategoryListManager.h"
#include "store/works_list/LXStoreWorksListCriteria.h"

// The data side of a works list: its header ("works/list_meta") and its works
// ("works") page after page, with the list's criteria applied to every
// request. Each first page and each further page starts a new generation, and
// a reply of an older one is dropped, so a reload supersedes everything in
// flight. Main thread only; completions arrive on the main queue.
class LXStoreWorksListLoader : public NSObject {
 public:
  struct Pagination {
    uint64_t start = 0;           // works received so far: where the next page starts
    uint64_t limit = 20;          // page size: 40 on a tablet, else 20
    uint64_t total = UINT64_MAX;  // from "X-Count"; all-ones while unknown
    uint64_t version = 0;         // generation of the requests in flight
  };
  struct FirstPage {
    Value info;  // the list information
    Value works;  // the first page
    bool needsFilter = false;
    bool hasMore = false;
  };
  // nullopt when the information, the first page or the category tree failed.
  using FirstPageCompletion = std::function<void(const std::optional<FirstPage>& page)>;
  // A further page, or nullopt on failure; whether more follow.
  using PageCompletion = std::function<void(const std::optional<Value>& works, bool hasMore)>;
  // The category a category list shows (possibly nullptr), once the tree is known.
  using CategoryHandler = std::function<void(const Ref<LXStoreCategory>& category)>;

  // `manager` is the shared one unless a test hands its own.
  static Ref<LXStoreWorksListLoader> initWithParameters(const Value& parameters,
                                                        Ref<LXStoreCategoryListManager> manager = nullptr);
  LXStoreWorksListLoader(Value parameters, Ref<LXStoreCategoryListManager> manager);

  const Value& parameters() const { return parameters_; }
  const LXStoreWorksListCriteriaState& criteria() const { return criteria_; }
  void setCriteria(const LXStoreWorksListCriteriaState& criteria) { criteria_ = criteria; }
  // The parameters with the criteria applied, as every request sends them.
  Value effectiveParameters() const;
  const Pagination& pagination() const { return pagination_; }
  // A category list's parent category name, else the information's "title".
  const std::optional<std::string>& worksListTitle() const { return worksListTitle_; }
  // The information's "description", else the first five works' titles.
  const std::string& worksListDescription() const { return worksListDescription_; }
  void setCategoryHandler(CategoryHandler handler) { categoryHandler_ = std::move(handler); }

  void reloadData(FirstPageCompletion completion);
  void loadMoreData(PageCompletion completion);

 private:
  struct Reload;
  void runCategoryStep(Reload& reload);
  void finishReload(const std::shared_ptr<Reload>& reload);
  void readTotal(const Ref<NSHTTPURLResponse>& response);

  Value parameters_;
  Ref<LXStoreCategoryListManager> manager_;
  LXStoreWorksListCriteriaState criteria_;
  Pagination pagination_;
  std::optional<std::string> worksListTitle_;
  std::string worksListDescription_;
  CategoryHandler categoryHandler_;
};
