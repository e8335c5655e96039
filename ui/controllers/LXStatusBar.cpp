/*
 * Holds one height for the whole app in a relaxed atomic, so storing and reading take no lock.
 */
#include "ui/controllers/LXStatusBar.h"

#include <atomic>

namespace {

std::atomic<double> gStatusBarHeight{0};

}  // namespace

void lx_setStatusBarHeight(double height) { gStatusBarHeight.store(height, std::memory_order_relaxed); }

double lx_statusBarHeight(const UIViewController&) { return gStatusBarHeight.load(std::memory_order_relaxed); }
