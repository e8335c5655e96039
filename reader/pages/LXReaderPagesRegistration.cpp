/*
 * Hands the reader screen's registry a make function and a bind function for each kind of special
 * page, along with factories for the control center, the loading overlay and the settings panel. A
 * page is made as a ForwardingPage with a forwarder of its own; binding points that forwarder at
 * the controller and installs it as the page's delegate, so a tap travels from page to forwarder
 * to controller. Pages report a purchasable by plain reference, and the forwarder turns it into an
 * owning Ref before passing it on. The links back to the controller are weak, so neither page nor
 * forwarder keeps it alive.
 */
#include "reader/pages/LXReaderPagesRegistration.h"

#include <type_traits>

#include "reader/core/context/LXReaderContext.h"

#include "reader/pages/LXReaderControlCenter.h"
#include "reader/pages/LXReaderCorruptedPageView.h"
#include "reader/pages/LXReaderGiftMessagePageView.h"
#include "reader/pages/LXReaderNotPurchasedPageView.h"
#include "reader/pages/LXReaderProgressivelyLoadingView.h"
#include "reader/pages/LXReaderPublicationBeginningPageView.h"
#include "reader/pages/LXReaderPublicationEndingPageView.h"
#include "reader/pages/LXReaderSettingsView.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

namespace {

// The pages' delegate protocols, answered by the reader screen that shows them.
class PlaceholderPageDelegateForwarder : public LXReaderCorruptedPageViewDelegate,
                                         public LXReaderNotPurchasedPageViewDelegate,
                                         public LXReaderPublicationEndingPageViewDelegate {
 public:
  // Empty until the first bind, and also when the bound controller does not implement
  // LXReaderPlaceholderPageDelegate. Each callback locks it anew and drops the event silently when
  // nothing is there.
  Weak<LXReaderPlaceholderPageDelegate> host;

  void readerCorruptedPageViewDidInitiateDownloadingPurchasable(LXReaderCorruptedPageView& page,
                                                                LXReaderQorPurchasable& purchasable) override {
    if (auto h = host.lock()) h->readerCorruptedPageViewDidInitiateDownloadingPurchasable(owned(page, purchasable));
  }
  // The not-purchased page and the ending page end in the same host methods, so the host cannot
  // tell from the call which of them reported. The implements… answers are not overridden here, so
  // this page sees both callbacks as available even while host is empty.
  void readerNotPurchasedPageViewDidInitiateDownloadingPurchasable(LXReaderNotPurchasedPageView& page,
                                                                   LXReaderQorPurchasable& purchasable) override {
    if (auto h = host.lock()) h->readerPlaceholderPageViewDidInitiateDownloadingPurchasable(owned(page, purchasable));
  }
  void readerNotPurchasedPageViewDidPurchasePurchasable(LXReaderNotPurchasedPageView& page,
                                                        LXReaderQorPurchasable& purchasable) override {
    if (auto h = host.lock()) h->readerPlaceholderPageViewDidPurchasePurchasable(owned(page, purchasable));
  }
  void readerPublicationEndingPageViewDidSubscribe(LXReaderPublicationEndingPageView&) override {
    if (auto h = host.lock()) h->readerPublicationEndingPageViewDidSubscribe();
  }
  void readerPublicationEndingPageViewDidInitiateDownloadingPurchasable(LXReaderPublicationEndingPageView& page,
                                                                        LXReaderQorPurchasable& purchasable) override {
    if (auto h = host.lock()) h->readerPlaceholderPageViewDidInitiateDownloadingPurchasable(owned(page, purchasable));
  }
  void readerPublicationEndingPageViewDidPurchasePurchasable(LXReaderPublicationEndingPageView& page,
                                                             LXReaderQorPurchasable& purchasable) override {
    if (auto h = host.lock()) h->readerPlaceholderPageViewDidPurchasePurchasable(owned(page, purchasable));
  }
  void readerPublicationEndingPageViewDidRateWithValue(LXReaderPublicationEndingPageView&, float value) override {
    if (auto h = host.lock()) h->readerPublicationEndingPageViewDidRateWithValue(value);
  }
  // The point is dropped; the host learns only that the rating view was clicked.
  void readerPublicationEndingPageViewDidClickRatingViewAtPoint(LXReaderPublicationEndingPageView&, CGPoint) override {
    if (auto h = host.lock()) h->readerPublicationEndingPageViewDidClickRatingView();
  }

 private:
  // The pages hand over the chapter they stand for or the publication of
  // their context; the screen keeps what it is given, so it gets their owner.
  static Ref<LXReaderQorPurchasable> owned(LXReaderPlaceholderPageView& page, LXReaderQorPurchasable& purchasable) {
    // Matched by address, not by content. A match returns a Ref that shares ownership of the
    // chapter itself, so it stays valid after the page is reused and lets its chapter go. A page
    // without a chapter compares null with a real address and falls through to the publication.
    if (page.chapter().get() == &purchasable) return page.chapter();
    // The context is reached through a weak controller link and can be null here; the purchasable
    // is then tied to the page by the last return.
    if (Ref<LXReaderContext> context = page.context())
      if (context->publication().get() == &purchasable) return context->publication();
    // Anything else lives as long as the page that reports it.
    return Ref<LXReaderQorPurchasable>(page.shared_from_this(), &purchasable);
  }
};

// A page that owns the forwarder it hands out as its (weakly held) delegate.
template <class Page>
class ForwardingPage : public Page {
 public:
  // One forwarder per page, since host differs by binding. As a member of the derived class it is
  // destroyed before the Page part, so a weak delegate link has normally expired by the time
  // Page's own destructor runs.
  Ref<PlaceholderPageDelegateForwarder> forwarder = std::make_shared<PlaceholderPageDelegateForwarder>();
};

// Builds the registry entry for one page type. Every type is wrapped in ForwardingPage, but for
// the beginning and gift message pages the forwarder is never connected.
template <class Page>
LXReaderPlaceholderPageClass placeholderPageClass() {
  LXReaderPlaceholderPageClass pageClass;
  pageClass.make = [] { return Ref<LXReaderPageView>(std::make_shared<ForwardingPage<Page>>()); };
  pageClass.bind = [](LXReaderPageView& view, uint64_t style, const Ref<LXReaderQorChapter>& chapter,
                      const Ref<LXReaderContextProvider>& controller) {
    // The cast is unchecked: bind must be given a view of the same page type, as the make function
    // of this entry produces.
    auto& page = static_cast<Page&>(view);
    // Decided at compile time, so the branch is not instantiated for these two pages and they need
    // no setDelegate.
    if constexpr (!std::is_same_v<Page, LXReaderPublicationBeginningPageView> &&
                  !std::is_same_v<Page, LXReaderGiftMessagePageView>) {
      // A Page that was not made by this entry fails the cast and keeps the delegate it has, yet
      // still receives style, chapter and controller below.
      if (auto* forwarding = dynamic_cast<ForwardingPage<Page>*>(&view)) {
        // Replaced on every bind, so a recycled page reports to its current controller. A null
        // controller, or one without the delegate interface, leaves host empty.
        forwarding->forwarder->host = std::dynamic_pointer_cast<LXReaderPlaceholderPageDelegate>(controller);
        page.setDelegate(forwarding->forwarder);
      }
    }
    page.setThemeStyleType(style);
    page.setChapter(chapter);
    // This must stay last: it runs the context hooks, which read the chapter and style set just
    // above.
    page.setViewController(controller);
  };
  return pageClass;
}

void registerPlaceholderPages() {
  using Kind = LXReaderPlaceholderPageKind;
  LXReaderScreenNeighbours::registerPlaceholderPageClass(Kind::PublicationBeginning,
                                                         placeholderPageClass<LXReaderPublicationBeginningPageView>());
  // Kept in a variable because this kind alone fills in two further functions, reloading the
  // subscription status and the user's rating; they must be set before the entry is registered
  // below.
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

// None of the functions registered here captures anything, so they depend on no object's lifetime
// and can be called at any later time.
void LXReaderPagesRegisterReaderScreenClasses() {
  registerPlaceholderPages();
  LXReaderScreenNeighbours::registerControlCenterClass([](CGRect frame) -> Ref<LXReaderControlCenterInterface> {
    return LXReaderControlCenter::create(frame);
  });
  LXReaderScreenNeighbours::registerProgressivelyLoadingViewClass(
      [](CGRect frame) -> Ref<LXReaderProgressivelyLoadingViewInterface> {
        return LXReaderProgressivelyLoadingView::create(frame);
      });
  LXReaderScreenNeighbours::registerSettingsViewClass(
      [](CGRect frame) -> Ref<LXReaderSettingsViewInterface> { return LXReaderSettingsView::create(frame); },
      [](bool allowsStyleSelection) {
        // The bounds are a constant empty rectangle, so of the two arguments only
        // allowsStyleSelection can change the height.
        return LXReaderSettingsView::preferredHeightForBounds(CGRectZero, allowsStyleSelection);
      });
}
