#include "ui/ZKResponderAdditions.h"

#include "foundation/ZKHandoffLock.h"
#include "platform/uikit/UIApplication.h"

namespace {

// The last responder that answered the query.
Weak<UIResponder>& answeringResponder() {
  static Weak<UIResponder> responder;
  return responder;
}

// The action the query sends: the receiver records itself as the answer.
void _zk_assignFirstResponder(UIResponder& receiver, NSObject*, UIEvent*) {
  answeringResponder() = receiver.weakSelfAs<UIResponder>();
}

}  // namespace

Ref<UIResponder> zk_firstResponder() {
  // The class-wide lock of the query, picked by the address of its shared answer.
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&answeringResponder()));
  const bool delivered =
      UIApplication::sharedApplication()->sendAction(_zk_assignFirstResponder, nullptr, nullptr, nullptr);
  return delivered ? answeringResponder().lock() : nullptr;
}
