#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/security/SecItem.h"  // kSecAttrAccount

// The password of a shared web credential (its account is kSecAttrAccount).
inline constexpr const char* kSecAttrServer = "srvr";
inline constexpr const char* kSecSharedPassword = "spwd";

// Shared web credentials: the platform would ask the user to pick one of the
// passwords saved for a web site. There is no such store here: a recording
// stand-in answers what a test or a script set, once per request, on a queue
// of its own as the platform does.
class SecSharedWebCredentialStore {
 public:
  using Completion = std::function<void(const Value& credentials, const Ref<NSError>& error)>;

  // The answer every following request gets: an array of dictionaries (none:
  // an empty array), or an error.
  static void setAnswer(Value credentials, Ref<NSError> error = nullptr);
  // No credentials and no error, as at start.
  static void reset();
  // The (domain, account) pairs asked for, oldest first.
  static std::vector<std::pair<std::string, std::optional<std::string>>> requests();
};

// Asks for the credentials of `fullyQualifiedDomainName` (of one account, or
// of any with nullopt); `completion` runs on a global queue.
void SecRequestSharedWebCredential(const std::string& fullyQualifiedDomainName,
                                   const std::optional<std::string>& account,
                                   SecSharedWebCredentialStore::Completion completion);
