#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXWebViewController.h"

// What the store's list screens share: the search and category buttons of
// their bar, their modal presentations and their light or dark look.

// A bar button sized to its picture; `handler` runs on a tap.
Ref<LXScreenImageButton> lx_storeBarButton(LXScreenButtonRole role, const Ref<UIResponder>& target, const char* action,
                                           std::function<void()> handler);
// Search, a gap of 24 points (26 beyond the small phones), then the category
// button, as one bar item.
Ref<UIView> lx_storeSearchAndCategoryItem(const Ref<LXScreenImageButton>& search,
                                          const Ref<LXScreenImageButton>& category);
// Through the root container, which first dismisses what it shows; `from`'s
// own presentation without one.
void lx_storePresentModally(UIViewController& from, const Ref<UIViewController>& screen);

// The script that turns a store page dark or back to light.
std::string lx_storePageThemeScript(bool dark);
// Recolours the screen's view tree and page background; after the base's updateAppearance.
void lx_storeApplyScreenTheme(LXWebViewController& screen, bool dark);
