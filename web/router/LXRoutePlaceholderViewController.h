#pragma once

#include <string>

#include "app/LXRouter.h"
#include "shell/root/LXPlaceholderViewController.h"

// Stands in for a route screen whose layer has not landed: it shows the class
// name it stands for and keeps what the route gave it, so the route can be
// followed and checked end to end before the real screen exists.
class LXRoutePlaceholderViewController : public LXPlaceholderViewController, public LXRouteParametersReceiver {
 public:
  // `initializer` is "" for the plain initialiser; `arguments` a dictionary or null.
  LXRoutePlaceholderViewController(std::string className, std::string initializer = "", Value arguments = Value());

  const std::string& initializer() const { return initializer_; }
  const Value& arguments() const { return arguments_; }
  // The query dictionary given by setParams; nullptr when none came.
  const Ref<LXRouteQueryDictionary>& params() const { return params_; }

  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

 private:
  std::string initializer_;
  Value arguments_;
  Ref<LXRouteQueryDictionary> params_;
};

// The class a route screen stands for: a placeholder's class name, else the
// screen's own class name.
std::string lx_routeScreenClassName(const UIViewController& screen);

// The registered maker's screen (LXRouteScreens), else a placeholder of it.
Ref<UIViewController> lx_routeScreenOrPlaceholder(const std::string& className, const std::string& initializer,
                                                  const Value& arguments);
