/*
 * Supplies the page tests with a publication whose answers come from plain fields, and with a
 * provider that hands the pages a reader context built on it. A test makes the publication,
 * changes the fields it cares about and passes it to the helper at the end, which wraps it in a
 * context and then in a controller. The fields are read at every call, so a later change shows in
 * the publication's next answer.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/screen/LXReaderContextProvider.h"

// A publication whose every answer the test sets.
class FakePublication : public NSObject, public LXReaderQorPublication {
 public:
  // Zero counts as purchased and is the default. An empty optional compares unequal to 0, so
  // nullopt makes the publication not purchased, like any other number.
  std::optional<uint64_t> status = 0;
  bool composite = false;
  std::string title = "The Harbour Ledger";
  // The optional texts can be missing (nullopt) as well as empty; the plain strings can only be
  // empty.
  std::optional<std::string> subtitle = "A Winter of Accounts";
  std::optional<std::string> author = "Ada Rowe";
  std::optional<std::string> translator = "Ben Ode";
  std::string publisher = "Northern Press";
  std::string provider = "Northern Press";
  std::string giftRecipient = "Mia";
  std::string giftSender = "Tom";
  std::string giftMessage = "A book for the long evenings.";
  std::optional<Date> giftTime = Date(1700000000);

  std::optional<uint64_t> purchasableStatus() const override { return status; }
  // There are no chapters or contents items, and a lookup gives null whatever the index.
  uint64_t numberOfChapters() override { return 0; }
  Ref<LXReaderQorChapter> chapterAtIndex(uint64_t) override { return nullptr; }
  uint64_t numberOfTableOfContentsItems() override { return 0; }
  Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemAtIndex(uint64_t) override { return nullptr; }
  // Only the sender decides this. The default sender makes the publication a gift, so a test for
  // an ordinary one must clear giftSender; clearing the recipient or the message isn't enough.
  bool isGiftedPublication() override { return !giftSender.empty(); }
  bool isCompositePublication() override { return composite; }
  bool isPurchasedPublication() override { return status == 0; }
  // These answers are fixed; a test that needs others has to override them in a subclass.
  bool hasPublicationSpecificThemeStyleType() override { return false; }
  bool needsInitiatePublicationDownloading() override { return false; }
  bool allowsPublicationTextSelection() override { return true; }
  uint64_t publicationCategory() override { return 1; }
  uint64_t publicationSpecificThemeStyleType() override { return 0; }
  std::string publicationTitle() override { return title; }
  std::optional<std::string> publicationSubtitle() override { return subtitle; }
  std::optional<std::string> publicationAuthor() override { return author; }
  std::optional<std::string> publicationTranslator() override { return translator; }
  std::string publicationPublisher() override { return publisher; }
  std::string publicationProvider() override { return provider; }
  std::string publicationURL() override { return ""; }
  std::string publicationGiftRecipient() override { return giftRecipient; }
  std::string publicationGiftSender() override { return giftSender; }
  std::string publicationGiftMessage() override { return giftMessage; }
  std::optional<Date> publicationGiftTime() override { return giftTime; }
};

// The reader screen as the pages see it: a context, or none.
class FakeController : public LXReaderContextProvider {
 public:
  explicit FakeController(Ref<LXReaderContext> context) : context_(std::move(context)) {}
  // Null when the controller was built without a context, which is how a test shows a page the
  // reader before it has one.
  Ref<LXReaderContext> context() const override { return context_; }

 private:
  Ref<LXReaderContext> context_;
};

// Each call builds a new context around the same publication object, so the caller can keep
// changing that object's fields.
inline Ref<FakeController> controllerFor(const Ref<FakePublication>& publication) {
  return std::make_shared<FakeController>(LXReaderContext::contextWithPublication(publication));
}
