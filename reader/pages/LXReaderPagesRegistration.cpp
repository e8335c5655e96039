#include "reader/pages/LXReaderPagesRegistration.h"

#include "reader/pages/LXReaderControlCenter.h"
#include "reader/pages/LXReaderCorruptedPageView.h"
#include "reader/pages/LXReaderGiftMessagePageView.h"
#include "reader/pages/LXReaderNotPurchasedPageView.h"
#include "reader/pages/LXReaderProgressivelyLoadingView.h"
#include "reader/pages/LXReaderPublicationBeginningPageView.h"
#include "reader/pages/LXReaderPublicationEndingPageView.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

namespace {

template <class Page>
LXReaderPlaceholderPageClass placeholderPageClass() {
  LXReaderPlaceholderPageClass pageClass;
  pageClass.make = [] { return Ref<LXReaderPageView>(std::make_shared<Page>()); };
  pageClass.bind = [](LXReaderPageView& view, uint64_t style, const Ref<LXReaderQorChapter>& chapter,
                      const Ref<LXReaderContextProvider>& controller) {
    auto& page = static_cast<LXReaderPlaceholderPageView&>(view);
    page.setThemeStyleType(style);
    page.setChapter(chapter);
    page.setViewController(controller);
  };
  return pageClass;
}

void registerPlaceholderPages() {
  using Kind = LXReaderPlaceholderPageKind;
  LXReaderScreenNeighbours::registerPlaceholderPageClass(Kind::PublicationBeginning,
                                                         placeholderPageClass<LXReaderPublicationBeginningPageView>());
  LXReaderPlaceholderPageClass ending = placeholderPageClass<LXReaderPublicationEndingPageView>();
  ending.reloadSubscriptionStatus = [](LXReaderPageView& page) {
    static_cast<LXReaderPublicationEndingPageView&>(page).reloadSubscriptionStatus();
  };
  ending.reloadUserRating = [](LXReaderPageView& page) {
    static_cast<LXReaderPublicationEndingPageView&>(page).reloadUserRating();
  };
  LXReaderScreenNeighbours::registerPlaceholderPageClass(Kind::PublicationEnding, ending);
  LXReaderScreenNeighbours::registerPlaceholderPageClass(Kind::GiftMessage,
                                                         placeholderPageClass<LXReaderGiftMessagePageView>());
  LXReaderScreenNeighbours::registerPlaceholderPageClass(Kind::NotPurchased,
                                                         placeholderPageClass<LXReaderNotPurchasedPageView>());
  LXReaderScreenNeighbours::registerPlaceholderPageClass(Kind::Corrupted,
                                                         placeholderPageClass<LXReaderCorruptedPageView>());
}

}  // namespace

void LXReaderPagesRegisterReaderScreenClasses() {
  registerPlaceholderPages();
  LXReaderScreenNeighbours::registerControlCenterClass([](CGRect frame) -> Ref<LXReaderControlCenterInterface> {
    return LXReaderControlCenter::create(frame);
  });
  LXReaderScreenNeighbours::registerProgressivelyLoadingViewClass(
      [](CGRect frame) -> Ref<LXReaderProgressivelyLoadingViewInterface> {
        return LXReaderProgressivelyLoadingView::create(frame);
      });
}
