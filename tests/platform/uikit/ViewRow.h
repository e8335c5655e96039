#pragma once

#include <string>
#include <vector>

#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/uikit/UIView.h"

// A row of `count` views laid out by constraints, 2 apart, each at least 10
// wide and wishing (at 500) for 20 + i % 7: the chain that costs a tableau the
// most. Shared by the layout tests and benchmarks.
QOR_BEGIN_IGNORING_GCC_BUG_105651
struct ViewRow {
  Ref<UIView> row = UIView::create(CGRectMake(0, 0, 100000, 100));
  std::vector<Ref<UIView>> views;
  std::vector<Ref<NSLayoutConstraint>> wishes;

  explicit ViewRow(size_t count) {
    std::string format = "H:|";
    NSLayoutConstraint::Views names;
    for (size_t i = 0; i < count; ++i) {
      auto v = UIView::create();
      v->setTranslatesAutoresizingMaskIntoConstraints(false);
      row->addSubview(v);
      views.push_back(v);
      std::string name = "v" + std::to_string(i);
      names[name] = v;
      format += "-2-[" + name + "(>=10)]";
      auto wish = NSLayoutConstraint::constraintWithItem(v, NSLayoutAttributeWidth, NSLayoutRelationEqual, nullptr,
                                                         NSLayoutAttributeNotAnAttribute, 1, double(20 + i % 7));
      wish->setPriority(500);
      wish->setActive(true);
      wishes.push_back(wish);
      NSLayoutConstraint::activateConstraints(
          NSLayoutConstraint::constraintsWithVisualFormat("V:|[" + name + "(10)]", 0, {}, {{name, v}}));
    }
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, names));
  }
};
QOR_END_IGNORING_GCC_BUG_105651
