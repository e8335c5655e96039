/*
 * Answers credential requests from one process-wide state that setAnswer fills and reset empties.
 * A request records its domain and account, copies the current answer under the state's mutex and
 * hands it to the completion on the global queue, so a later setAnswer does not alter a reply
 * already queued.
 */
#include "platform/security/SecSharedWebCredential.h"

#include "platform/dispatch/DispatchQueue.h"

namespace {

struct SharedWebCredentialState {
  std::mutex mutex;
  Value credentials = Value::Array{};
  Ref<NSError> error;
  std::vector<std::pair<std::string, std::optional<std::string>>> requests;
};

SharedWebCredentialState& sharedWebCredentialState() {
  static SharedWebCredentialState state;
  return state;
}

}  // namespace

void SecSharedWebCredentialStore::setAnswer(Value credentials, Ref<NSError> error) {
  auto& state = sharedWebCredentialState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.credentials = std::move(credentials);
  state.error = std::move(error);
}

void SecSharedWebCredentialStore::reset() {
  auto& state = sharedWebCredentialState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.credentials = Value::Array{};
  state.error = nullptr;
  state.requests.clear();
}

std::vector<std::pair<std::string, std::optional<std::string>>> SecSharedWebCredentialStore::requests() {
  auto& state = sharedWebCredentialState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.requests;
}

void SecRequestSharedWebCredential(const std::string& fullyQualifiedDomainName,
                                   const std::optional<std::string>& account,
                                   SecSharedWebCredentialStore::Completion completion) {
  auto& state = sharedWebCredentialState();
  Value credentials;
  Ref<NSError> error;
  {
    // The lock ends with this block, so a completion can call setAnswer, reset or requests without
    // meeting a mutex held here.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.requests.emplace_back(fullyQualifiedDomainName, account);
    credentials = state.credentials;
    error = state.error;
  }
  // Without a completion the request has still been recorded.
  if (!completion) return;
  // An error wins: the completion then gets a null value, even if credentials were set beside it.
  DispatchQueue::global()->async([completion = std::move(completion), credentials = std::move(credentials),
                                  error = std::move(error)] { completion(error ? Value() : credentials, error); });
}
