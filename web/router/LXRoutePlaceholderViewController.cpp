#include "web/router/LXRoutePlaceholderViewController.h"

#include "web/router/LXRouteScreens.h"

LXRoutePlaceholderViewController::LXRoutePlaceholderViewController(std::string className, std::string initializer,
                                                                   Value arguments)
    : LXPlaceholderViewController(std::move(className)),
      initializer_(std::move(initializer)),
      arguments_(std::move(arguments)) {}

void LXRoutePlaceholderViewController::setParams(const Ref<LXRouteQueryDictionary>& params) { params_ = params; }

std::string lx_routeScreenClassName(const UIViewController& screen) { return screen.className(); }

Ref<UIViewController> lx_routeScreenOrPlaceholder(const std::string& className, const std::string& initializer,
                                                  const Value& arguments) {
  if (Ref<UIViewController> screen = LXRouteScreens::make(className, initializer, arguments)) return screen;
  return std::make_shared<LXRoutePlaceholderViewController>(className, initializer, arguments);
}
