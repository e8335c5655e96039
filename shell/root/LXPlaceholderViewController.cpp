#include "shell/root/LXPlaceholderViewController.h"

#include "app/LXNeighbours.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

LXPlaceholderViewController::LXPlaceholderViewController(std::string className) : className_(std::move(className)) {
  setTitle(className_);
}

void LXPlaceholderViewController::viewDidLoad() {
  view()->setBackgroundColor(UIColor::colorWithWhite(1, 1));
  auto label = UILabel::create(view()->bounds());
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setNumberOfLines(0);
  label->setFont(UIFont::systemFontOfSize(17));
  label->setText(className_);
  view()->addSubview(label);
}

Ref<UIViewController> lx_makeScreen(const std::string& className) {
  if (auto screen = LXNeighbours::make<UIViewController>(className)) return screen;
  return std::make_shared<LXPlaceholderViewController>(className);
}
