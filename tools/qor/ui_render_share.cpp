// The sharing demos of `qor ui-render`: the share sheet and the social sharing bar.
#include "tools/qor/ShareDemos.h"

#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/WeChatClient.h"
#include "app/LXFileManager.h"
#include "data/LXWorks.h"
#include "gifts/LXGiftPostToViewController.h"
#include "social/ZKSocialSharingBar.h"
#include "social/compose/LXErratumViewController.h"
#include "social/compose/LXShareLinkSheets.h"
#include "social/compose/LXWorksShareViewController.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/LXShareComposeSheets.h"
#include "ui/share/ZKActivityViewController.h"

namespace {

// Holds what a demo must keep alive after its function returns; each demo passes it out as
// keepAlive. The clock is created with the struct, before any view, so animations run on manual
// time from the start. As the first member it is also destroyed last, after the screens and bars.
struct ShareDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  Ref<UIViewController> root;
  Ref<ZKActivityViewController> sheet;
  Ref<NSObject> item;
  std::vector<Ref<ZKSocialSharingBar>> bars;
};

// In small steps, so that each animation ends on its own turn.
void advanceShareDemo(ShareDemo& demo, double seconds) {
  // 1.0 s makes twenty steps of 0.05. The min shortens a last step that would overshoot, and the
  // 1e-9 limit keeps a rounding residue from adding one more step.
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    // Drained three times, so that work which turns up after one drain can still run before the
    // clock moves on.
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
}

// A screen of text for the sheet to cover.
Ref<UIViewController> shareDemoScreen(bool dark) {
  auto screen = std::make_shared<UIViewController>();
  const Ref<UIView>& view = screen->view();
  view->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  Ref<UILabel> text = UILabel::create({24, 80, 0, 0});
  // Zero means no limit on lines; the sentence has to wrap within the frame set below, which
  // leaves 24 points on either side.
  text->setNumberOfLines(0);
  text->setFont(zk_systemFontOfSize(17));
  text->setTextColor(dark ? UIColor::colorWithWhite(0.6, 1) : zk_blackColor());
  text->setText("The harbour counted its boats at dusk, one lantern for each, and the tally never came out the same twice.");
  text->setFrame({24, 80, UIScreen::mainScreen()->bounds().size.width - 48, 120});
  view->addSubview(text);
  return screen;
}

// The sheet presented over the plain screen, keyboard up, with `text` typed.
Ref<UIWindow> presentComposeDemo(const std::shared_ptr<ShareDemo>& demo, const Ref<LXComposeViewController>& sheet,
                                 const std::string& text, bool dark, std::shared_ptr<void>& keepAlive) {
  // The order matters: the root screen must be on display before it can present, and the sheet
  // gets its theme before it appears. The advances let the window settle (0.1 s), the presentation
  // end (1.0 s) and the effects of the typed text play out (3.0 s).
  demo->root = shareDemoScreen(dark);
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  advanceShareDemo(*demo, 0.1);
  sheet->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  demo->root->presentViewController(sheet, true);
  advanceShareDemo(*demo, 1.0);
  // Goes in through insertText, the way a keyboard enters it, and adds to whatever the sheet has
  // already filled in. An empty text leaves the sheet as it opened.
  if (!text.empty()) sheet->textView()->insertText(text);
  advanceShareDemo(*demo, 3.0);
  // The sheet is kept as a plain NSObject, since the struct's `sheet` member is for the activity
  // sheet only.
  demo->item = sheet;
  keepAlive = demo;
  return window;
}

}  // namespace

Ref<UIWindow> shareSheetDemo(int activities, const std::optional<std::string>& title,
                             const std::optional<std::string>& description, bool dark,
                             std::shared_ptr<void>& keepAlive, std::string& error) {
  // Checked first because the count is cast to size_t for the resize below, where a negative
  // number would turn into a huge one.
  if (activities < 1 || activities > 5) {
    error = "--activities takes 1 to 5";
    return nullptr;
  }
  ZKKitInstall();
  auto demo = std::make_shared<ShareDemo>();
  // Every vendor activity applies, WeChat's included: the WeChat app is installed
  // whether the bridge or its stand-in answers.
  WeChatClient::shared().setWeChatInstalled(true);
  LXWeixinShareManager::sharedManager()->setWeixinInstalled(true);
  demo->item = std::make_shared<LXActivityItemSource>();
  std::vector<Ref<ZKActivity>> vendor = ZKVendorActivities::instantiatedVendorActivities();
  // Keeps the first `activities` entries. The list must hold at least that many, as resize would
  // fill up a shorter one with null references.
  vendor.resize(static_cast<size_t>(activities));
  demo->root = shareDemoScreen(dark);
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  advanceShareDemo(*demo, 0.1);

  demo->sheet = ZKActivityViewController::create({demo->item}, title, description, vendor, {}, {});
  // create gives null when none of the activities can take the item; keepAlive has not been set at
  // this point.
  if (!demo->sheet) {
    error = "no activity applies";
    return nullptr;
  }
  demo->sheet->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  // A sheet that comes with a popover controller is shown from an anchor rect; one without is
  // presented modally over the root. In a window 768 wide the anchor runs from x 704 to 748, 20
  // points from the right edge.
  if (Ref<UIPopoverController> popover = demo->sheet->popoverController()) {
    // As from a share button at the top right.
    const CGRect button = {window->bounds().size.width - 64, 24, 44, 44};
    popover->presentPopoverFromRect(button, demo->root->view(), UIPopoverArrowDirectionAny, true);
  } else {
    demo->root->presentViewController(demo->sheet, true);
  }
  // Time for the presentation to finish, on either path.
  advanceShareDemo(*demo, 1.0);
  keepAlive = demo;
  return window;
}

Ref<UIWindow> socialBarDemo(std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<ShareDemo>();
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(zk_lightBackgroundColor());
  const double width = window->bounds().size.width;
  // The dark bar sits on a dark strip of its own.
  Ref<UIView> darkStrip = UIView::create({0, 40 + 72.0 * 3 - 14, width, 72});
  darkStrip->setBackgroundColor(zk_darkBackgroundColor());
  window->addSubview(darkStrip);
  for (int i = 0; i < 4; ++i) {
    Ref<ZKSocialSharingBar> bar = ZKSocialSharingBar::create({15, 40 + 72.0 * i, width - 30, 44});
    window->addSubview(bar);
    demo->bars.push_back(bar);
  }
  // Bar 0 stays as created. The others each show one more state: a selection with limited enabled
  // items, private visibility, and the dark style. The indexes rely on the loop above having made
  // four bars.
  demo->bars[1]->setSelectedItems(5);
  demo->bars[1]->setEnabledItems(3);
  demo->bars[2]->setSelectedItems(2);
  demo->bars[2]->setContentsVisibility(ZKSocialSharingBarContentsVisibilityPrivate);
  demo->bars[3]->setStyle(ZKSocialSharingBarStyleDark);
  demo->bars[3]->setSelectedItems(1);
  window->makeKeyAndVisible();
  // Lets any animation begun by these settings end before the picture is taken.
  advanceShareDemo(*demo, 0.5);
  keepAlive = demo;
  return window;
}

// Picks the sheet by name and leaves the presenting to presentComposeDemo, so all six go through
// the same steps and timing. Only the sheet's construction differs.
Ref<UIWindow> composeSheetDemo(const std::string& sheetName, const std::string& text, bool dark,
                               std::shared_ptr<void>& keepAlive, std::string& error) {
  ZKKitInstall();
  auto demo = std::make_shared<ShareDemo>();
  const Ref<ZKActivity> halvik = std::make_shared<ZKPostToHalvikActivity>();
  // The manifest is made here from two fields instead of being read from a book. The underline and
  // erratum sheets take this object; the works sheet gets just the id 1.
  auto works = std::make_shared<LXWorks>(1, LXFileManager::init());
  works->setManifest(Value::dictionary({{"title", "The Lighthouse Keeper's Ledger"}, {"author", "Ada Reed"}}));
  const std::string passage =
      "The harbour counted its boats at dusk, one lantern for each, and the tally never came out the same twice.";
  Ref<LXComposeViewController> sheet;
  if (sheetName == "underline") {
    sheet = LXUnderlineShareViewController::create(halvik, works, passage, {1, 10, 0, 10, 40});
  } else if (sheetName == "illus") {
    // Drawn in code, so the demo needs no picture file. Later shapes cover earlier ones: the
    // background fills all 600 by 300, then comes the disc, then a band from y 220 to 300 across
    // the full width.
    Ref<UIImage> picture = zk_imageWithSize({600, 300}, 1, [](CGContext& context, CGRect rect) {
      context.setFillColor(UIColor::colorWithRed(0.47, 0.64, 0.70, 1)->CGColor());
      context.fillRect(rect);
      context.setFillColor(UIColor::colorWithRed(0.98, 0.85, 0.40, 1)->CGColor());
      context.fillEllipseInRect({420, 40, 90, 90});
      context.setFillColor(UIColor::colorWithRed(0.20, 0.35, 0.40, 1)->CGColor());
      context.fillRect({0, 220, rect.size.width, 80});
    });
    sheet = LXIllusPageShareViewController::create(halvik, 20, ~0ull, 1, "The Lighthouse Keeper's Ledger", picture);
  } else if (sheetName == "works") {
    sheet = LXWorksShareViewController::initWithActivity(halvik, 1);
  } else if (sheetName == "erratum") {
    sheet = LXErratumViewController::initWithWorks(works, passage, 10, 0, 10, 40);
  } else if (sheetName == "url") {
    sheet = LXShareURLViewController::initWithActivity(std::make_shared<ZKPostToSinaWeiboActivity>(),
                                                       "https://example.org/topics/harbours", "Harbours at dusk");
  } else if (sheetName == "chapter") {
    sheet = LXShareCompositeChapterViewController::initWithActivity(halvik, 2001, "Chapter 2: The Tally", "Ada Reed",
                                                                    "");
  } else {
    // An unknown name returns before anything is presented; the demo state, manual clock included,
    // is released with it.
    error = "--sheet takes underline, illus, works, erratum, url or chapter";
    return nullptr;
  }
  return presentComposeDemo(demo, sheet, text, dark, keepAlive);
}

Ref<UIWindow> giftPostToDemo(bool giftPack, bool weibo, bool dark, std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<ShareDemo>();
  Value works = Value::dictionary({{"id", 1}, {"title", "The Lighthouse Keeper's Ledger"}, {"author", "Ada Reed"}});
  // The two kinds of gift carry different keys: a pack has hash_code, quantity and event, a single
  // gift uuid and giver. The sheet is also told giftPack below, and the flag and the dictionary
  // have to agree.
  Value info = giftPack ? Value::dictionary({{"hash_code", "gp7919"},
                                             {"quantity", 12},
                                             {"message", "A book for the long evenings by the sea."},
                                             {"event", Value::dictionary({{"gift_alias", "a spring gift"}})},
                                             {"works", works}})
                        : Value::dictionary({{"uuid", "0f3e99aa-0001"},
                                             {"message", "Happy reading, friend number 1"},
                                             {"giver", Value::dictionary({{"name", "Giver 1"}})},
                                             {"works", works}});
  // Both branches are cast to Ref<ZKActivity> because the two activity classes give the
  // conditional no common type of their own.
  Ref<ZKActivity> activity = weibo ? Ref<ZKActivity>(std::make_shared<ZKPostToSinaWeiboActivity>())
                                   : Ref<ZKActivity>(std::make_shared<ZKPostToHalvikActivity>());
  auto sheet = LXGiftPostToViewController::initWithActivity(activity, giftPack, std::move(info));
  return presentComposeDemo(demo, sheet, weibo ? "" : "Twelve copies, first come first served.", dark, keepAlive);
}
