#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LXPurchasedPublicationsLoadingSession.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSURLResponse.h"

// The library calls answered from memory on the next turn of main, as the API
// session answers: `count` owned works with ids 1…count in pages of 20, the
// total under "X-Count".
struct FakeLibrary : std::enable_shared_from_this<FakeLibrary> {
  struct Request {
    bool search = false;
    std::string word;
    uint64_t start = 0;
    std::vector<uint64_t> excluded;
  };

  uint64_t count = 45;
  size_t pageSize = 20;
  std::optional<std::string> header;  // the "X-Count" sent; the count when unset
  bool omitHeader = false;
  int failures = 0;       // the next requests that fail
  std::optional<Value> reply;  // a body in place of the page
  std::vector<Request> requests;
  std::vector<std::pair<uint64_t, Value>> titles;  // works whose title is replaced
  bool hold = false;  // replies wait in `held`, in request order, until a test runs them
  std::vector<std::function<void()>> held;

  static Value works(uint64_t id) {
    return Value::dictionary({{"id", Value(id)}, {"title", "Works " + std::to_string(id)}, {"author", "Author"}});
  }

  LXPurchasedLibraryRequests requestsInterface() {
    std::weak_ptr<FakeLibrary> weak = weak_from_this();
    LXPurchasedLibraryRequests out;
    out.getMyWorks = [weak](uint64_t start, const std::vector<uint64_t>& excluded, LXAPITask::Success success,
                            LXAPITask::Failure failure) {
      if (auto self = weak.lock()) self->answer({false, "", start, excluded}, std::move(success), std::move(failure));
    };
    out.searchMyWorks = [weak](const std::string& word, uint64_t start, LXAPITask::Success success,
                               LXAPITask::Failure failure) {
      if (auto self = weak.lock()) self->answer({true, word, start, {}}, std::move(success), std::move(failure));
    };
    return out;
  }

  void answer(Request request, LXAPITask::Success success, LXAPITask::Failure failure) {
    requests.push_back(request);
    if (failures > 0) {
      --failures;
      DispatchQueue::main()->async([failure] {
        failure(nullptr, NSError::withDescription("FakeLibrary", 500, "The server failed."), nullptr, Value());
      });
      return;
    }
    Value page = Value::Array();
    for (uint64_t id = request.start + 1; id <= count && page.count() < pageSize; ++id) {
      Value item = works(id);
      for (const auto& [titled, title] : titles)
        if (titled == id) item.set("title", title);
      page.append(item);
    }
    if (reply) page = *reply;
    NSHTTPHeaderFields fields;
    if (!omitHeader) fields["X-Count"] = header ? *header : std::to_string(count);
    auto response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("http://127.0.0.1/works/library"), 200,
                                                        fields);
    auto deliver = [success, response, page] { success(nullptr, response, page); };
    if (hold) held.push_back(deliver);
    else DispatchQueue::main()->async(deliver);
  }
};
