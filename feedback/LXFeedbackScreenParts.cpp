/*
 * Stateless helpers that work on the views passed in: they make and tint title-bar buttons, write
 * dates, end a load, size rows, theme a screen and open the compose sheet. The dark flag returned
 * by lx_feedbackApplyScreenTheme is what lx_feedbackTintTitleBarButton takes, so a screen calls
 * the two in that order when its style changes.
 */
#include "feedback/LXFeedbackScreenParts.h"

#include "feedback/LXFeedbackComposeViewController.h"

#include "platform/foundation/NSDateFormatter.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kFeedbackTitleBarButtonSide = 44;
constexpr double kFeedbackFadeSeconds = 0.3;

}  // namespace

Ref<UIButton> lx_feedbackTitleBarButton(UIControlContentHorizontalAlignment alignment) {
  Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setFrame({0, 0, kFeedbackTitleBarButtonSide, kFeedbackTitleBarButtonSide});
  button->setContentHorizontalAlignment(alignment);
  return button;
}

void lx_feedbackTintTitleBarButton(UIButton& button, const char* imageName, bool dark) {
  Ref<UIImage> image = UIImage::imageNamed(imageName);
  // Without the picture the button keeps the images it had.
  if (!image) return;
  button.setImage(zk_tintedImageUsingColor(image, zk_blueColor()), UIControlStateNormal);
  button.setImage(zk_tintedImageUsingColor(image, zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  button.setImage(zk_tintedImageUsingColor(image, dark ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1) : zk_lightGrayColor()),
                  UIControlStateDisabled);
}

std::string lx_feedbackDateString(Date date) {
  auto formatter = std::make_shared<NSDateFormatter>();
  // MM is the month and mm the minutes, and HH runs from 00 to 23: five past three in the
  // afternoon is written 15:05:00.
  formatter->setDateFormat("yyyy-MM-dd HH:mm:ss");
  return formatter->stringFromDate(date);
}

void lx_feedbackEndLoading(const Ref<LXReaderActivityIndicatorView>& indicator, const Ref<UITableView>& table) {
  // The running indicator is the mark of a full reload, since a pull leaves it stopped. When
  // neither a reload nor a pull is under way, nothing happens.
  if (indicator->isAnimating()) {
    // Weak, so a screen closed during the fade is not kept alive by it.
    Weak<LXReaderActivityIndicatorView> weakIndicator = indicator;
    Weak<UITableView> weakTable = table;
    UIView::animateWithDuration(
        kFeedbackFadeSeconds,
        [weakTable] {
          if (auto table = weakTable.lock()) table->setAlpha(1);
        },
        [weakIndicator](bool) {
          if (auto indicator = weakIndicator.lock()) indicator->stopAnimating();
        });
  } else if (lx_isRefreshing(*table)) {
    lx_refreshControl(*table)->endRefreshing();
  }
}

void lx_feedbackLayOutRow(UITableViewCell& cell, const UITableView& table, double height) {
  cell.setFrame({cell.frame().origin, {table.bounds().size.width, height}});
  cell.layoutIfNeeded();
}

bool lx_feedbackApplyScreenTheme(UIViewController& screen, UITableView& table, LXScreenTitleBar& titleBar,
                                 ZKThemeStyle style) {
  zk_setThemeStyle(*screen.view(), style);
  screen.setNeedsStatusBarAppearanceUpdate();
  const bool dark = style == ZKThemeStyleDark;
  Ref<UIColor> background = dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor();
  screen.view()->setBackgroundColor(background);
  table.setBackgroundColor(background);
  titleBar.applyTheme(dark);
  return dark;
}

void lx_feedbackPresentComposeSheet(UIViewController& from, ZKThemeStyle style, const Ref<LXFeedback>& feedbackToReply) {
  Ref<LXFeedbackComposeViewController> compose = LXFeedbackComposeViewController::create();
  // Style and reply are set before the sheet is shown. With no root container it is not presented
  // and goes away on return.
  compose->setThemeStyle(style);
  compose->setFeedbackToReply(feedbackToReply);
  if (Ref<LXRootViewController> root = lx_rootViewController(from)) root->lx_presentViewController(compose, true);
}
