#include "reader/core/context/LXReaderContext.h"

#include "reader/core/requests/LXReaderRequestCoordinator.h"

LXReaderContext::LXReaderContext(Ref<LXReaderQorPublication> publication) : publication_(std::move(publication)) {}

LXReaderContext::~LXReaderContext() = default;

const Ref<LXReaderRequestCoordinator>& LXReaderContext::requestCoordinator() {
  // Made on first use: the coordinator holds the context weakly, which needs a
  // shared owner, so it cannot be made in the constructor.
  if (!requestCoordinator_) requestCoordinator_ = LXReaderRequestCoordinator::initWithContext(selfAs<LXReaderContext>());
  return requestCoordinator_;
}

uint64_t LXReaderContext::indexOfParagraphWithBlockID(uint64_t, uint64_t) { return LXReaderQorNotFound; }
uint64_t LXReaderContext::blockIDForParagraphAtIndex(uint64_t, uint64_t) { return LXReaderQorNotFound; }
uint64_t LXReaderContext::containerBlockIDForParagraphWithBlockID(uint64_t, uint64_t) { return LXReaderQorNotFound; }
std::optional<std::vector<uint64_t>> LXReaderContext::blockIDsForContainerWithID(uint64_t, uint64_t) {
  return std::nullopt;
}
std::optional<std::string> LXReaderContext::charactersWithRange(NSRange, uint64_t) { return std::nullopt; }
NSRange LXReaderContext::rangeOfCharactersForParagraphWithBlockID(uint64_t, uint64_t) { return {}; }
std::optional<std::string> LXReaderContext::abstractForParagraphWithBlockID(uint64_t, uint64_t, std::string*,
                                                                            uint64_t) {
  return std::nullopt;
}
Ref<UIImage> LXReaderContext::imageForKey(const std::string&, uint64_t) { return nullptr; }
