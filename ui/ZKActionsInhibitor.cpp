/*
 * Keeps one proxy for each layer in a side table and runs changes through it with implicit
 * animations off.
 */
#include "ui/ZKActionsInhibitor.h"

#include "platform/uikit/CATransaction.h"
#include "ui/ZKSideTable.h"

namespace {

ZKSideTable<Ref<_ZKCALayerActionsInhibitorProxy>>& inhibitors() {
  static auto* table = new ZKSideTable<Ref<_ZKCALayerActionsInhibitorProxy>>;  // layers may die during exit
  return *table;
}

}  // namespace

void _ZKCALayerActionsInhibitorProxy::perform(const std::function<void(CALayer& layer)>& change) const {
  // The strong reference keeps the layer alive until its change is committed.
  Ref<CALayer> layer = owningLayer_.lock();
  if (!layer) return;
  CATransaction::begin();
  // Set inside the new transaction, so the setting ends with its commit.
  CATransaction::setDisableActions(true);
  change(*layer);
  CATransaction::commit();
}

Ref<_ZKCALayerActionsInhibitorProxy> zk_actionsInhibitor(CALayer& layer) {
  return inhibitors().with(layer, [&](Ref<_ZKCALayerActionsInhibitorProxy>& kept) {
    if (!kept) kept = std::make_shared<_ZKCALayerActionsInhibitorProxy>(layer.selfAs<CALayer>());
    return kept;
  });
}
