#include <functional>

#include "shell/root/LXRootViewController.h"
#include "store/home/LXStoreAgentViewController.h"
#include "store/home/LXStoreIndexViewController.h"
#include "tests/shell/ShellFixture.h"
#include "ui/controls/LXIconButton.h"
#include "web/base/LXWebErrorView.h"

namespace {

// Store pages inside the app's root container.
using StorePageErrorViewTest = ShellTest;

// The error view of a store page shows "Go to local shelf" and it goes there,
// from the store home and from a named store page alike.
TEST_F(StorePageErrorViewTest, TheShelfButtonOfAStorePagesErrorViewOpensTheShelf) {
  const struct {
    const char* page;
    std::function<Ref<UIViewController>()> make;
  } cases[] = {
      {"store home", [] { return LXStoreAgentViewController::create(); }},
      {"named store page", [] { return LXStoreIndexViewController::create(); }},
  };
  signInAs(7);
  advance(0.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    root->openStore();
    advance(0.3);
    Ref<UIViewController> page = c.make();
    root->storeNavController()->pushViewController(page, false);
    auto* delegate = dynamic_cast<LXWebErrorViewDelegate*>(page.get());
    ASSERT_TRUE(delegate);
    Ref<LXWebErrorView> errorView = LXWebErrorView::create();
    errorView->setDelegate(std::dynamic_pointer_cast<LXWebErrorViewDelegate>(page));
    EXPECT_FALSE(errorView->shelfButton()->isHidden());
    delegate->webErrorViewDidSelectShelfButton(*errorView);
    advance(0.3);
    EXPECT_EQ(root->selectedViewController(), root->shelfNavController());
    root->storeNavController()->popToRootViewControllerAnimated(false);
  }
}

}  // namespace
