#pragma once

#include <functional>

#include "platform/uikit/UIViewController.h"
#include "web/base/LXScreenImageButton.h"

// The search and category buttons that the store's list screens put in their bar.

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
