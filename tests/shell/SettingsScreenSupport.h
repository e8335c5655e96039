#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

// Taps a table row as a user would: scrolls it into view, then taps its middle.
inline void tapRow(UITouchDriver& driver, UIWindow& window, UITableView& table, NSIndexPath path) {
  window.layoutIfNeeded();
  // The row's middle in the middle of the table, as far as the content goes.
  CGRect target = table.rectForRowAtIndexPath(path);
  double y = CGRectGetMidY(target) - table.bounds().size.height / 2;
  y = std::clamp(y, table.minimumContentOffset().y, table.maximumContentOffset().y);
  table.setContentOffset({table.contentOffset().x, y});
  window.layoutIfNeeded();
  CGRect row = table.rectForRowAtIndexPath(path);
  CGPoint middle = table.convertPointToView({CGRectGetMidX(row), CGRectGetMidY(row)}, &window);
  driver.tap(middle);
}
