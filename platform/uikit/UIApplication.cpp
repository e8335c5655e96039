#include "platform/uikit/UIApplication.h"

#include <algorithm>

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

Ref<UIApplication> UIApplication::sharedApplication() {
  static Ref<UIApplication> application = std::make_shared<UIApplication>();
  return application;
}

std::vector<Ref<UIWindow>> UIApplication::windows() const {
  std::vector<std::pair<const Entry*, Ref<UIWindow>>> live;
  for (const Entry& e : windows_) {
    if (Ref<UIWindow> w = e.window.lock()) live.push_back({&e, w});
  }
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
    if (a.second->windowLevel() != b.second->windowLevel()) return a.second->windowLevel() > b.second->windowLevel();
    return a.first->shownAt > b.first->shownAt;
  });
  std::vector<Ref<UIWindow>> result;
  for (auto& [entry, window] : live) result.push_back(window);
  return result;
}

Ref<UIWindow> UIApplication::keyWindow() const { return keyWindow_.lock(); }

CGRect UIApplication::statusBarFrame() const {
  if (statusBarHidden_) return CGRectZero;
  return CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kUIStatusBarHeight);
}

bool UIApplication::sendAction(const Action& action, UIResponder* target, NSObject* sender, UIEvent* event) {
  if (!action) return false;
  Ref<UIResponder> receiver = target ? target->selfAs<UIResponder>() : UIResponder::currentFirstResponder();
  if (!receiver) return false;
  action(*receiver, sender, event);
  return true;
}

void UIApplication::windowDidBecomeVisible(UIWindow* window) {
  windowDidBecomeHidden(window);
  windows_.push_back({window->weakSelfAs<UIWindow>(), window, ++showCount_});
}

void UIApplication::windowDidBecomeHidden(UIWindow* window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](const Entry& e) { return e.identity == window || e.window.expired(); }),
                 windows_.end());
  if (keyWindow_.lock().get() == window) keyWindow_.reset();
}

void UIApplication::makeKey(UIWindow* window) { keyWindow_ = window->weakSelfAs<UIWindow>(); }
