/*
 * Keeps one process-wide list of previewing registrations and plays firm presses against it. A
 * registration refers weakly to its controller, delegate and source view, so the list keeps none
 * of them alive. UIPreviewingDriver::peek searches the list and stores the context and preview it
 * finds; pop and performAction take that pair, clear it through end, and only then call out.
 */
#include "platform/uikit/UIViewControllerPreviewing.h"

#include "platform/uikit/MainThreadGuard.h"

namespace {

std::optional<UIForceTouchCapability>& forceTouchOverride() {
  static std::optional<UIForceTouchCapability> capability;
  return capability;
}

std::vector<Ref<UIViewControllerPreviewing>>& registrations() {
  // Every access prunes, so a reference or iterator into the list may be invalidated by the next
  // call to this function.
  static std::vector<Ref<UIViewControllerPreviewing>> all;
  // Registrations go with their controllers.
  std::erase_if(all, [](const Ref<UIViewControllerPreviewing>& context) { return !context->viewController(); });
  return all;
}

}  // namespace

UITraitCollection UITraitCollection::current() {
  UITraitCollection traits;
  if (forceTouchOverride()) traits.forceTouchCapability = *forceTouchOverride();
  return traits;
}

void UITraitCollection::overrideForceTouchCapability(std::optional<UIForceTouchCapability> capability) {
  forceTouchOverride() = capability;
}

Ref<UIPreviewAction> UIPreviewAction::actionWithTitle(std::string title, UIPreviewActionStyle style, Handler handler) {
  auto action = std::make_shared<UIPreviewAction>();
  action->title_ = std::move(title);
  action->style_ = style;
  action->handler_ = std::move(handler);
  return action;
}

Ref<UIViewControllerPreviewing> registerForPreviewingWithDelegate(
    UIViewController& controller, const Ref<UIViewControllerPreviewingDelegate>& delegate,
    const Ref<UIView>& sourceView) {
  requireMainThread("registerForPreviewingWithDelegate");
  auto context = std::make_shared<UIViewControllerPreviewing>();
  context->delegate_ = delegate;
  context->sourceView_ = sourceView;
  context->controller_ = controller.selfAs<UIViewController>();
  registrations().push_back(context);
  return context;
}

void unregisterForPreviewingWithContext(const Ref<UIViewControllerPreviewing>& context) {
  // Matches by pointer, and an unknown context changes nothing. A driver in the middle of a peek
  // holds its own reference, so it can still pop this context.
  std::erase(registrations(), context);
}

std::vector<Ref<UIViewControllerPreviewing>> previewingContextsOfController(const UIViewController& controller) {
  std::vector<Ref<UIViewControllerPreviewing>> found;
  for (const auto& context : registrations())
    if (context->viewController().get() == &controller) found.push_back(context);
  return found;
}

Ref<UIViewController> UIPreviewingDriver::peek(UIWindow& window, CGPoint pointInWindow) {
  requireMainThread("UIPreviewingDriver::peek");
  // The previous peek is dropped first, so it is gone even when this press finds nothing.
  end();
  if (UITraitCollection::current().forceTouchCapability != UIForceTouchCapabilityAvailable) return nullptr;
  // A copy, because the delegate called in the loop may register or unregister and so change the
  // list.
  const auto contexts = registrations();
  for (auto it = contexts.rbegin(); it != contexts.rend(); ++it) {
    Ref<UIView> source = (*it)->sourceView();
    Ref<UIViewControllerPreviewingDelegate> delegate = (*it)->delegate();
    // The delegate and source view can die before the controller does; such a registration is
    // passed over and the search goes on to older ones.
    if (!source || !delegate || source->window() != &window) continue;
    const CGPoint location = source->convertPointFromView(pointInWindow, &window);
    if (!CGRectContainsPoint(source->bounds(), location)) continue;
    (*it)->setSourceRect(source->bounds());
    Ref<UIViewController> preview = delegate->previewingContextViewControllerForLocation(**it, location);
    // The newest registration under the point decides alone: if its delegate declines, older ones
    // beneath it are not asked.
    if (!preview) return nullptr;
    context_ = *it;
    preview_ = preview;
    return preview;
  }
  return nullptr;
}

bool UIPreviewingDriver::pop() {
  if (!preview_) return false;
  // Local references outlive end(), which clears the members before the delegate runs. A peek
  // started from inside the commit is therefore not wiped afterwards.
  Ref<UIViewControllerPreviewing> context = context_;
  Ref<UIViewController> preview = preview_;
  end();
  if (Ref<UIViewControllerPreviewingDelegate> delegate = context->delegate())
    delegate->previewingContextCommitViewController(*context, preview);
  return true;
}

std::vector<std::string> UIPreviewingDriver::actionTitles() const {
  std::vector<std::string> titles;
  // The cast gives null both without a preview and for a preview that offers no actions, so either
  // way the list is empty.
  if (auto* provider = dynamic_cast<UIPreviewActionItemsProvider*>(preview_.get()))
    for (const auto& action : provider->previewActionItems()) titles.push_back(action->title());
  return titles;
}

bool UIPreviewingDriver::performAction(const std::string& title) {
  auto* provider = dynamic_cast<UIPreviewActionItemsProvider*>(preview_.get());
  if (!provider) return false;
  for (const auto& action : provider->previewActionItems()) {
    if (action->title() != title) continue;
    // Keeps the preview alive for the handler once end() has dropped the driver's reference. With
    // duplicate titles the first action wins, and one without a handler still ends the preview and
    // returns true.
    Ref<UIViewController> preview = preview_;
    end();
    if (action->handler()) action->handler()(*action, *preview);
    return true;
  }
  return false;
}

void UIPreviewingDriver::end() {
  context_.reset();
  preview_.reset();
}
