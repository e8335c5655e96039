#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/LXReplyRows.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// Load types of the store's sliced pages.
inline constexpr uint64_t LXStoreHomeLoadTypeFirst = 0;
inline constexpr uint64_t LXStoreHomeLoadTypeRefresh = 1;

// What a store section needs to be drawn, on every page of sections: its
// title; an id, when sent, a number.
inline constexpr LXReplyField kLXStoreSectionFields[] = {
    {"id", LXReplyFieldKind::Integer, true},
    {"title", LXReplyFieldKind::Text},
};

// The store home's data source: a tab's store page name and template, and the
// tab's sections from "store/index". Keeps no state; callers do the paging.
class LXStoreHomeManager : public NSObject {
 public:
  // (template name, section array, total); (nullopt, null, 0) on any failure.
  using SliceCompletion =
      std::function<void(const std::optional<std::string>& templateName, const Value& sections, uint64_t total)>;
  // (template name, section array); (nullopt, null) on any failure.
  using PageCompletion = std::function<void(const std::optional<std::string>& templateName, const Value& sections)>;

  static Ref<LXStoreHomeManager> init() { return std::make_shared<LXStoreHomeManager>(); }

  // "origin_works", "book", "magazine" for tabs 0-2, else nullopt.
  static std::optional<std::string> storeNameWithIdentifier(uint64_t identifier);
  // "store-index" for tabs 0-2, else nullopt.
  static std::optional<std::string> lx_templateNameWithIdentifier(uint64_t identifier);

  // One slice of a tab's sections, never cached. The completion runs exactly
  // once, on the main queue.
  void loadDataWithIdentitier(uint64_t identifier, uint64_t start, uint64_t limit, SliceCompletion completion);
  // The tab's whole store page, kept by the session for 600 s; a refresh
  // (load type 1) always asks the network.
  void loadDataWithIdentitier(uint64_t identifier, uint64_t loadType, PageCompletion completion);
};
