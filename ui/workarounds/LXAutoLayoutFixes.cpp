#include "ui/workarounds/LXAutoLayoutFixes.h"

#include <limits>
#include <unordered_set>

#include "foundation/ZKDeviceModel.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UITableView.h"

namespace {

// Lists with a reload waiting for the next turn; main thread only.
std::unordered_set<const UIScrollView*>& reloadsQueued() {
  static std::unordered_set<const UIScrollView*> queued;
  return queued;
}

}  // namespace

void _lx_autoLayoutFixes_layoutSubviews(UIScrollView& list, const std::function<void()>& original) {
  original();
  if (zk_isSystemVersionAtLeast("8.0")) return;
  const CGSize content = list.contentSize();
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  if ((content.width < epsilon || content.height < epsilon) && reloadsQueued().insert(&list).second) {
    // After this layout pass has ended; the nested pass below, or any other
    // before that turn, finds the reload queued already.
    Weak<UIScrollView> weak = list.weakSelfAs<UIScrollView>();
    const UIScrollView* identity = &list;
    DispatchQueue::main()->async([weak, identity] {
      reloadsQueued().erase(identity);
      Ref<UIScrollView> alive = weak.lock();
      if (auto* table = dynamic_cast<UITableView*>(alive.get())) table->reloadData();
      if (auto* collection = dynamic_cast<UICollectionView*>(alive.get())) collection->reloadData();
    });
  }
  list.layoutIfNeeded();
}

void LXAutoLayoutFixesInstall() { UIScrollView::installListLayoutHook(_lx_autoLayoutFixes_layoutSubviews); }
