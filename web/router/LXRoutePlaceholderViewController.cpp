#include "web/router/LXRoutePlaceholderViewController.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

LXRoutePlaceholderViewController::LXRoutePlaceholderViewController(std::string className, std::string initializer,
                                                                   Value arguments)
    : className_(std::move(className)), initializer_(std::move(initializer)), arguments_(std::move(arguments)) {
  setTitle(className_);
}

void LXRoutePlaceholderViewController::setParams(const Ref<LXRouteQueryDictionary>& params) { params_ = params; }

void LXRoutePlaceholderViewController::viewDidLoad() {
  view()->setBackgroundColor(UIColor::colorWithWhite(1, 1));
  auto label = UILabel::create(view()->bounds());
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setNumberOfLines(0);
  label->setFont(UIFont::systemFontOfSize(17));
  label->setText(className_);
  view()->addSubview(label);
}

std::string lx_routeScreenClassName(const UIViewController& screen) {
  if (auto* placeholder = dynamic_cast<const LXRoutePlaceholderViewController*>(&screen))
    return placeholder->className();
  const char* mangled = typeid(screen).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}
