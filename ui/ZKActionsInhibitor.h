#pragma once

#include <functional>

#include "platform/uikit/CALayer.h"

// Changes a layer without implicit animations: each change runs on the layer
// inside a transaction with actions disabled. Holds the layer weakly; once the
// layer is gone, changes are dropped.
class _ZKCALayerActionsInhibitorProxy : public NSObject {
 public:
  explicit _ZKCALayerActionsInhibitorProxy(const Ref<CALayer>& layer) : owningLayer_(layer) {}
  Ref<CALayer> owningLayer() const { return owningLayer_.lock(); }
  void perform(const std::function<void(CALayer& layer)>& change) const;

 private:
  Weak<CALayer> owningLayer_;
};

// The layer's inhibitor, made on first use and kept with the layer.
Ref<_ZKCALayerActionsInhibitorProxy> zk_actionsInhibitor(CALayer& layer);
