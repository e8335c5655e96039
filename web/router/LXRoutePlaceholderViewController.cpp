#include "web/router/LXRoutePlaceholderViewController.h"

LXRoutePlaceholderViewController::LXRoutePlaceholderViewController(std::string className, std::string initializer,
                                                                   Value arguments)
    : LXPlaceholderViewController(std::move(className)),
      initializer_(std::move(initializer)),
      arguments_(std::move(arguments)) {}

void LXRoutePlaceholderViewController::setParams(const Ref<LXRouteQueryDictionary>& params) { params_ = params; }

std::string lx_routeScreenClassName(const UIViewController& screen) { return screen.className(); }
