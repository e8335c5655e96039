/*
 * Builds purchase sheets for callers that hold ids rather than loaded works.
 * LXCommerceRegisterPurchaseSheets() registers a route initializer and two maker classes; a caller
 * that looks one of them up gets a sheet over a placeholder for the publication or the chapter.
 */
#include "commerce/purchase/LXCommercePurchaseSheets.h"

#include "app/LXNeighbours.h"
#include "commerce/purchase/LXPurchaseViewController.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "web/profile/LXWorksProfileNeighbours.h"
#include "web/router/LXRouteScreens.h"

namespace {

// Runs the caller's block once the purchase went through.
class FinishAdapter : public LXPurchaseViewControllerDelegate {
 public:
  // The block may be empty; finishing then does nothing here.
  explicit FinishAdapter(std::function<void()> didFinish) : didFinish_(std::move(didFinish)) {}
  void purchaseViewControllerDidFinish(LXPurchaseViewController&) override {
    if (didFinish_) didFinish_();
  }

 private:
  std::function<void()> didFinish_;
};

class CommercePurchaseSheetMaker : public LXPurchaseSheetMaker {
 public:
  Ref<UIViewController> purchaseSheet(uint64_t worksID, std::function<void()> didFinish) override {
    auto sheet = LXPurchaseViewController::create(std::make_shared<LXPurchasablePlaceholderPublication>(worksID));
    // The sheet has to keep the adapter alive, since nothing else holds it once this method
    // returns.
    sheet->setRetainedDelegate(std::make_shared<FinishAdapter>(std::move(didFinish)));
    return sheet;
  }
};

class CommercePurchaseScreenMaker : public LXPurchaseScreenMaker {
 public:
  Ref<UIViewController> purchaseSheet(const LXPurchasablePlaceholder& purchasable) override {
    // All ones means no id. Without a publication there is no sheet, and the caller gets null;
    // without a chapter the whole publication is offered.
    if (purchasable.publicationID == ~uint64_t{0}) return nullptr;
    if (purchasable.chapterID != ~uint64_t{0})
      return LXPurchaseViewController::create(
          std::make_shared<LXPurchasablePlaceholderChapter>(purchasable.publicationID, purchasable.chapterID));
    return LXPurchaseViewController::create(std::make_shared<LXPurchasablePlaceholderPublication>(purchasable.publicationID));
  }
};

}  // namespace

void LXCommerceRegisterPurchaseSheets() {
  // The reader's route: the works or one of its chapters, dimmed in a dark reader.
  LXRouteScreens::registerInitializer("LXPurchaseViewController", "initWithPurchasable:", [](const Value& arguments) {
    const uint64_t worksID = arguments["worksID"].asUInt64();
    const uint64_t chapterID = arguments["chapterID"].asUInt64();
    Ref<NSObject> purchasable;
    // Here 0 counts as no chapter as well as all ones, so worksID 7 with chapterID 0 offers
    // publication 7.
    if (chapterID != 0 && chapterID != ~uint64_t{0})
      purchasable = std::make_shared<LXPurchasablePlaceholderChapter>(worksID, chapterID);
    else
      purchasable = std::make_shared<LXPurchasablePlaceholderPublication>(worksID);
    auto sheet = LXPurchaseViewController::create(purchasable);
    // The overlay starts hidden, and a missing or non-boolean argument leaves it so.
    if (arguments["darkOverlay"].isBool() && arguments["darkOverlay"].asUInt64() != 0) sheet->setDarkOverlayViewHidden(false);
    return std::static_pointer_cast<UIViewController>(sheet);
  });
  LXNeighbours::registerClass(LXPurchaseSheetMaker::kClassName,
                              [] { return std::static_pointer_cast<NSObject>(std::make_shared<CommercePurchaseSheetMaker>()); });
  LXNeighbours::registerClass(LXPurchaseScreenMaker::kClassName,
                              [] { return std::static_pointer_cast<NSObject>(std::make_shared<CommercePurchaseScreenMaker>()); });
}
