#pragma once

#include <cstdint>

#include "platform/uikit/UIColor.h"

// The two-valued screen look the app's theme colours take: 0 light, every
// other value dark. Not the kit's view theme style (ZKThemeStyle, where 0
// inherits and 2 is dark), nor a reader widget's style.
using LXColorTheme = uint64_t;
enum : LXColorTheme {
  LXColorThemeLight = 0,
  LXColorThemeDark = 1,
};

// Light values are the shared palette objects (but the action-sheet shadow);
// dark values are new objects on every call.
Ref<UIColor> lx_defaultButtonBorderColorForTheme(LXColorTheme theme);
Ref<UIColor> lx_defaultButtonBackgroundColorForTheme(LXColorTheme theme);
Ref<UIColor> lx_actionSheetBackgroundColorForTheme(LXColorTheme theme);
Ref<UIColor> lx_actionSheetShadowColorForTheme(LXColorTheme theme);
Ref<UIColor> lx_defaultBackgroundColorForTheme(LXColorTheme theme);
Ref<UIColor> lx_defaultActiveViewBackgroundColorForTheme(LXColorTheme theme);
Ref<UIColor> lx_defaultTextColorForTheme(LXColorTheme theme);
Ref<UIColor> lx_defaultEmphasizedTextColorForTheme(LXColorTheme theme);
