/*
 * Hooks the platform's old-style animation begin and commit so that a layout pass runs just before
 * the status bar's height-change block commits. Begin records the block's identifier after the
 * platform's own begin; commit looks at the innermost identifier, lays out if it matches, lets the
 * platform commit and only then drops the entry. The record is kept per thread, so a block has to
 * begin and commit on the same thread to be matched.
 */
#include "ui/workarounds/LXInCallStatusBarAutoLayoutWorkaround.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controllers/ZKViewControllerAdditions.h"

namespace {

std::vector<std::optional<std::string>>& animationIDStack() {
  thread_local std::vector<std::optional<std::string>> stack;
  return stack;
}

void layOutForStatusBarHeightChange() {
  Ref<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
  Ref<UIViewController> root = window ? window->rootViewController() : nullptr;
  if (!root) return;
  if (Ref<UIViewController> front = zk_farthestDescendantViewController(*root)) front->view()->layoutIfNeeded();
  root->view()->layoutIfNeeded();
}

void beginAnimations(const std::optional<std::string>& identifier, const void*, const std::function<void()>& original) {
  original();
  animationIDStack().push_back(identifier);
}

void commitAnimations(const std::function<void()>& original) {
  std::vector<std::optional<std::string>>& stack = animationIDStack();
  if (stack.empty()) {
    // A commit without a begin on this thread: the platform's alone.
    original();
    return;
  }
  // Layout has to come before the platform's commit, as only changes made while the block is open
  // animate with it. A block without an identifier holds nullopt and never matches.
  if (stack.back() == UIStatusBarHeightChangeAnimationIdentifier) layOutForStatusBarHeightChange();
  original();
  stack.pop_back();
}

}  // namespace

const std::vector<std::optional<std::string>>& _lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack() {
  return animationIDStack();
}

void LXInCallStatusBarAutoLayoutWorkaroundInstall() {
  UIView::installAnimationBlockHooks({beginAnimations, commitAnimations});
}
