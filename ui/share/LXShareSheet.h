#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/ZKActivityViewController.h"

// Shows a sheet on a phone; the app's root container does it where there is one.
using LXPresentShareSheet = std::function<void(const Ref<UIViewController>& sheet)>;

// Shows the kit's share sheet for one item, both in the theme style: on a
// tablet in its popover at `rect` of `view`, any arrow; elsewhere through
// `present`, by default presented by `presenter`. Answers the sheet, nullptr
// when no activity applies to the item. A title and a description head the sheet.
Ref<ZKActivityViewController> LXShowShareSheet(const Ref<LXActivityItemSource>& item, ZKThemeStyle style, CGRect rect,
                                               const Ref<UIView>& view, UIViewController& presenter,
                                               const LXPresentShareSheet& present = nullptr,
                                               std::optional<std::string> title = std::nullopt,
                                               std::optional<std::string> description = std::nullopt);
