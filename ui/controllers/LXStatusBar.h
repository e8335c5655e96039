#pragma once

class UIViewController;

// Records the status bar's height for the whole app; the app delegate sets it
// once at start-up.
void lx_setStatusBarHeight(double height);
// The recorded height, 0 until set; the same on every controller.
double lx_statusBarHeight(const UIViewController& controller);
