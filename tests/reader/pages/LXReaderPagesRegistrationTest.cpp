// The reader screen reaches this library's settings panel and special pages
// only through its registry: what it makes there must be the real classes,
// wired to the screen through the registry's interfaces.
#include "reader/pages/LXReaderPagesRegistration.h"

#include <gtest/gtest.h>

#include "PagesTestSupport.h"
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"
#include "reader/pages/LXReaderCorruptedPageView.h"
#include "reader/pages/LXReaderSettingsView.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

namespace {

// Asks the view it is handed for the size instead of receiving it as an argument, so the panel
// must have stored the new size before it calls.
class RecordingSettingsHost : public LXReaderSettingsViewDelegate {
 public:
  std::vector<uint64_t> sizes;
  void settingsViewDidChangeFontSize(LXReaderSettingsViewInterface& view) override { sizes.push_back(view.fontSize()); }
};

// The screen as the special pages see it: a context, and the answers to their delegates.
class RecordingScreen : public FakeController, public LXReaderPlaceholderPageDelegate {
 public:
  using FakeController::FakeController;
  // Owning references, unlike a plain pointer record: the screen may keep a purchasable for longer
  // than the call that delivered it.
  std::vector<Ref<LXReaderQorPurchasable>> redownloads;
  void readerCorruptedPageViewDidInitiateDownloadingPurchasable(const Ref<LXReaderQorPurchasable>& p) override {
    redownloads.push_back(p);
  }
  // The answers from here on do nothing, because the tests bind no special page other than the
  // corrupted one.
  void readerPlaceholderPageViewDidInitiateDownloadingPurchasable(const Ref<LXReaderQorPurchasable>&) override {}
  void readerPlaceholderPageViewDidPurchasePurchasable(const Ref<LXReaderQorPurchasable>&) override {}
  void readerPublicationEndingPageViewDidSubscribe() override {}
  void readerPublicationEndingPageViewDidRateWithValue(float) override {}
  void readerPublicationEndingPageViewDidClickRatingView() override {}
};

// The registry is reached through static calls and outlives a single test, so each test registers
// the classes anew and clears them afterwards.
class PagesRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { LXReaderPagesRegisterReaderScreenClasses(); }
  void TearDown() override { LXReaderScreenNeighbours::reset(); }
};

TEST_F(PagesRegistrationTest, TheScreenMakesTheRealSettingsPanelAtItsHeightsAndHearsItsChoices) {
  EXPECT_EQ(LXReaderScreenNeighbours::settingsViewPreferredHeight(true), 303);
  EXPECT_EQ(LXReaderScreenNeighbours::settingsViewPreferredHeight(false), 331);
  // 364 + 303 = 667: the panel sits at the bottom of a screen 667 points high, at the first of the
  // two preferred heights.
  Ref<LXReaderSettingsViewInterface> made = LXReaderScreenNeighbours::makeSettingsView(CGRectMake(0, 364, 375, 303));
  // The registry returns just the interface; the cast succeeds only if the library's own class was
  // registered behind it.
  auto real = std::dynamic_pointer_cast<LXReaderSettingsView>(made);
  ASSERT_TRUE(real);
  EXPECT_EQ(real->frame(), CGRectMake(0, 364, 375, 303));
  auto host = std::make_shared<RecordingSettingsHost>();
  made->setDelegate(host);
  // The panel is enabled through the interface, as a screen would do it, before a button is
  // pressed.
  made->setButtonsEnabled(true);
  real->fontSizeSelectorButtons()[2]->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Index 2 is the third button and stands for font size 2. Comparing the whole list also proves
  // that the host was called exactly once.
  EXPECT_EQ(host->sizes, std::vector<uint64_t>{2});
  EXPECT_EQ(made->fontSize(), 2u);
}

TEST_F(PagesRegistrationTest, ASpecialPageBoundByTheScreenReportsToItWithThePurchasableItStandsFor) {
  auto book = std::make_shared<FakePublication>();
  auto serial = std::make_shared<FakePublication>();
  serial->composite = true;
  // The same chapter is bound in both rounds, so whether the chapter or the publication is
  // reported depends on the composite flag.
  const Ref<LXReaderQorChapter> chapter = LXReaderQorChapter::corruptionPlaceholderChapter();
  for (const auto& publication : {serial, book}) {
    // One object plays both parts: it gives the page its context and receives the page's reports.
    auto screen = std::make_shared<RecordingScreen>(LXReaderContext::contextWithPublication(publication));
    Ref<LXReaderPageView> page = LXReaderScreenNeighbours::makePlaceholderPage(LXReaderPlaceholderPageKind::Corrupted);
    // A borrowed pointer to reach the button; the page reference above keeps the object alive.
    auto* corrupted = dynamic_cast<LXReaderCorruptedPageView*>(page.get());
    ASSERT_TRUE(corrupted);
    // Binding goes through the registry with the page's kind, so this also covers the step that
    // links the page's own delegate to the screen's interface.
    LXReaderScreenNeighbours::bindPlaceholderPage(LXReaderPlaceholderPageKind::Corrupted, *page, 0, chapter, screen);
    corrupted->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(screen->redownloads.size(), 1u);
    // The screen is handed the owner, so it may keep what it gets.
    if (publication == serial) EXPECT_EQ(screen->redownloads[0], std::static_pointer_cast<LXReaderQorPurchasable>(chapter));
    else EXPECT_EQ(screen->redownloads[0], std::static_pointer_cast<LXReaderQorPurchasable>(book));
    // A screen that is gone hears nothing and stops nothing.
    screen.reset();
    // The test held the owning reference it has just dropped, so the page must not keep the screen
    // alive or call it. The record went with the screen; what is checked is that the tap passes
    // without stopping the test.
    corrupted->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  }
}

}  // namespace
