#include "ui/workarounds/LXAutoLayoutFixes.h"

#include <limits>

#include "foundation/ZKDeviceModel.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UITableView.h"

void _lx_autoLayoutFixes_layoutSubviews(UIScrollView& list, const std::function<void()>& original) {
  original();
  if (zk_isSystemVersionAtLeast("8.0")) return;
  const CGSize content = list.contentSize();
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  if (content.width < epsilon || content.height < epsilon) {
    Weak<UIScrollView> weak = list.weakSelfAs<UIScrollView>();
    // After this layout pass has ended.
    DispatchQueue::main()->async([weak] {
      Ref<UIScrollView> alive = weak.lock();
      if (auto* table = dynamic_cast<UITableView*>(alive.get())) table->reloadData();
      if (auto* collection = dynamic_cast<UICollectionView*>(alive.get())) collection->reloadData();
    });
  }
  list.layoutIfNeeded();
}

void LXAutoLayoutFixesInstall() { UIScrollView::installListLayoutHook(_lx_autoLayoutFixes_layoutSubviews); }
