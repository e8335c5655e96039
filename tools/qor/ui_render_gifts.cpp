// The gift demos of `qor ui-render`.
#include "tools/qor/GiftDemos.h"

#include "gifts/LXGiftPostToViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Keeps the screen and its clock alive after the demo function returns. The clock is declared
// first and so is destroyed last, after both controllers.
struct GiftDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  Ref<UIViewController> root;
  Ref<UIViewController> sheet;
};

// Goes in steps of at most 0.05 s with the main queue drained after each: 0.1 is two steps, 1.0 is
// twenty.
void advanceGiftDemo(GiftDemo& demo, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
}

// A pack is described by `hash_code`, `quantity` and `event`, a single gift by `uuid` and `giver`;
// both carry `message` and `works`.
Value demoGiftInfo(bool giftPack) {
  Value works = Value::dictionary({{"id", 1}, {"title", "The Lighthouse Keeper's Ledger"}, {"author", "Ada Reed"}});
  if (giftPack)
    return Value::dictionary({{"hash_code", "gp7919"},
                              {"quantity", 12},
                              {"message", "A book for the long evenings by the sea."},
                              {"event", Value::dictionary({{"gift_alias", "a spring gift"}})},
                              {"works", works}});
  return Value::dictionary({{"uuid", "0f3e99aa-0001"},
                            {"message", "Happy reading, friend number 1"},
                            {"giver", Value::dictionary({{"name", "Giver 1"}})},
                            {"works", works}});
}

}  // namespace

Ref<UIWindow> giftPostToDemo(bool giftPack, bool weibo, bool dark, std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<GiftDemo>();
  demo->root = std::make_shared<UIViewController>();
  demo->root->view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  advanceGiftDemo(*demo, 0.1);
  Ref<ZKActivity> activity = weibo ? Ref<ZKActivity>(std::make_shared<ZKPostToSinaWeiboActivity>())
                                   : Ref<ZKActivity>(std::make_shared<ZKPostToHalvikActivity>());
  // The flag is passed twice, to the sheet and to `demoGiftInfo`, and the two have to agree, since
  // the dictionaries have different keys.
  auto sheet = LXGiftPostToViewController::initWithActivity(activity, giftPack, demoGiftInfo(giftPack));
  sheet->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  demo->root->presentViewController(sheet, true);
  // The sheet is presented with animation, so a second passes before text is inserted.
  advanceGiftDemo(*demo, 1.0);
  // The Weibo sheet keeps the text it opens with; the other gets a typed line. Three more seconds
  // follow in either case.
  if (!weibo) sheet->textView()->insertText("Twelve copies, first come first served.");
  advanceGiftDemo(*demo, 3.0);
  demo->sheet = sheet;
  keepAlive = demo;
  return window;
}
