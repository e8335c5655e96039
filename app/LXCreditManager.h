#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"

class LXAPISession;

// Posted on main after a balance reply, with "balance" in the user info.
inline constexpr const char* LXCreditManagerBalanceDidUpdateNotification = "LXCreditManagerBalanceDidUpdate";

// The user's credit balance as the purchase screens and the purchase
// endpoints keep it current.
class LXCreditManager : public NSObject {
 public:
  static constexpr const char* kClassName = "LXCreditManager";
  static Ref<LXCreditManager> defaultManager();

  // Where requests go: the app context's current session. The context
  // registers it; without one a refresh does nothing.
  void setSessionProvider(std::function<Ref<LXAPISession>()> provider);
  // GETs "credit" and updates the balance when the reply arrives.
  virtual void refreshBalance();
  // The last balance read ("balance", in cents); none before the first reply.
  virtual std::optional<uint64_t> balance() const;
  // Top-ups `fromUserID` paid that wait for that user to sign in again go to
  // `toUserID` from now on, as when an account takes over from an anonymous
  // user who can never sign in again; answers how many there were.
  virtual size_t handOverPaymentsOfUser(uint64_t /*fromUserID*/, uint64_t /*toUserID*/) { return 0; }

 protected:
  // The provider's session, or nullptr.
  Ref<LXAPISession> currentSession() const;

 private:
  mutable std::mutex mutex_;
  std::function<Ref<LXAPISession>()> sessionProvider_;
  std::optional<uint64_t> balance_;
};
