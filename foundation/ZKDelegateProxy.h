#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/dispatch/Ref.h"

// Stands as the delegate of a platform object for a component (the owner) that
// needs the delegate's messages itself and still offers its clients a delegate
// of their own. A message goes to whichever of owner and delegate implements it;
// when both do, to the owner first and then to the delegate, whose result counts.
//
// A protocol tells which optional methods an object implements through
// `bool respondsToSelector(std::string_view) const`; a protocol without it
// counts every method as implemented by any live object. The forwarding class is
// written out per protocol: derive from ZKDelegateProxy<Protocol>, override each
// method of the protocol with a call to forward(), and install a Ref to it as the
// platform object's delegate. Owner and delegate are held weakly and read afresh
// on every message, so one that is gone simply stops receiving messages.
template <class Protocol>
class ZKDelegateProxy : public Protocol {
 public:
  explicit ZKDelegateProxy(Weak<Protocol> owner) : owner_(std::move(owner)) {}

  Ref<Protocol> owner() const { return owner_.lock(); }
  Ref<Protocol> delegate() const { return delegate_.lock(); }
  // A component whose client sets a new delegate stores it here and installs the
  // proxy again, so the platform object asks respondsToSelector afresh.
  void setDelegate(const Ref<Protocol>& delegate) { delegate_ = delegate; }

  // Whether the proxy stands for protocol P: the protocol itself or one it adopts.
  template <class P>
  static constexpr bool conformsToProtocol() {
    return std::is_base_of_v<P, Protocol>;
  }

  // The owner or the delegate implements the method (the owner is asked first).
  bool respondsToSelector(std::string_view selector) const {
    return objectResponds(owner(), selector) || objectResponds(delegate(), selector);
  }

  // The one party that implements the method, or nullptr when both or neither do.
  Ref<Protocol> forwardingTargetForSelector(std::string_view selector) const {
    Ref<Protocol> o = owner(), d = delegate();
    bool ownerResponds = objectResponds(o, selector), delegateResponds = objectResponds(d, selector);
    if (ownerResponds == delegateResponds) return nullptr;
    return ownerResponds ? o : d;
  }

 protected:
  // Sends one protocol message: to the owner if it implements it, then to the
  // delegate if it does. The last result is returned; a default value when
  // nobody implements the method.
  template <class R, class... Params, class... Args>
  R forward(std::string_view selector, R (Protocol::*method)(Params...), Args&&... args) {
    Ref<Protocol> o = owner(), d = delegate();
    bool ownerResponds = objectResponds(o, selector), delegateResponds = objectResponds(d, selector);
    if constexpr (std::is_void_v<R>) {
      if (ownerResponds) ((*o).*method)(args...);
      if (delegateResponds) ((*d).*method)(args...);
    } else {
      R result{};
      if (ownerResponds) result = ((*o).*method)(args...);
      if (delegateResponds) result = ((*d).*method)(args...);
      return result;
    }
  }

 private:
  static bool objectResponds(const Ref<Protocol>& object, std::string_view selector) {
    if (!object || selector.empty()) return false;
    if constexpr (requires(const Protocol& p) {
                    { p.respondsToSelector(selector) } -> std::same_as<bool>;
                  }) {
      return object->respondsToSelector(selector);
    } else {
      return true;
    }
  }

  Weak<Protocol> owner_;
  Weak<Protocol> delegate_;
};
