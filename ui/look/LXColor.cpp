/*
 * Picks the app's colours for a theme, one function per use. Each choice goes through isLight,
 * directly or by way of another function here, so a value other than 0 takes the dark branch.
 * Shared palette objects and colours built on the spot by rgb are mixed, and nothing is cached
 * here.
 */
#include "ui/look/LXColor.h"

#include "ui/look/ZKUIInterface.h"

namespace {

bool isLight(LXColorTheme theme) { return theme == LXColorThemeLight; }

// Channels run from 0 to 255; dividing by 255.0 keeps the fraction, so 52 becomes about 0.204.
Ref<UIColor> rgb(int red, int green, int blue) {
  return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1);
}

}  // namespace

Ref<UIColor> lx_defaultButtonBorderColorForTheme(LXColorTheme theme) {
  return isLight(theme) ? zk_lightGrayColor() : rgb(34, 34, 34);
}

Ref<UIColor> lx_defaultButtonBackgroundColorForTheme(LXColorTheme theme) {
  return isLight(theme) ? zk_whiteColor() : rgb(52, 53, 53);
}

Ref<UIColor> lx_actionSheetBackgroundColorForTheme(LXColorTheme theme) {
  return isLight(theme) ? zk_whiteColor() : rgb(52, 53, 53);
}

Ref<UIColor> lx_actionSheetShadowColorForTheme(LXColorTheme theme) {
  return isLight(theme) ? UIColor::colorWithWhite(0.4, 1) : rgb(0, 0, 0);
}

Ref<UIColor> lx_defaultBackgroundColorForTheme(LXColorTheme theme) {
  // Both branches hand out shared palette objects.
  return isLight(theme) ? zk_lightBackgroundColor() : zk_darkBackgroundColor();
}

Ref<UIColor> lx_defaultActiveViewBackgroundColorForTheme(LXColorTheme theme) {
  return isLight(theme) ? zk_whiteColor() : rgb(52, 53, 53);
}

Ref<UIColor> lx_defaultTextColorForTheme(LXColorTheme theme) {
  return isLight(theme) ? zk_blackColor() : rgb(149, 149, 149);
}

Ref<UIColor> lx_defaultEmphasizedTextColorForTheme(LXColorTheme theme) {
  return lx_defaultTextColorForTheme(theme);
}
