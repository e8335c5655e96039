#pragma once

#include <string>

#include "feedback/LXFeedback.h"
#include "platform/foundation/Date.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenTitleBar.h"

// What the thread list and the thread share.

// A 44-point title-bar button, its image at the given side.
Ref<UIButton> lx_feedbackTitleBarButton(UIControlContentHorizontalAlignment alignment);
// The image tinted blue, its highlighted variant, and light gray when disabled
// (a gray of 0.4 in the dark theme).
void lx_feedbackTintTitleBarButton(UIButton& button, const char* imageName, bool dark);
// A message's time as the rows write it, "yyyy-MM-dd HH:mm:ss" in the device's zone.
std::string lx_feedbackDateString(Date date);
// Ends a load: after a full reload the table fades in and the indicator then
// stops; after a pull the control stops refreshing.
void lx_feedbackEndLoading(const Ref<LXReaderActivityIndicatorView>& indicator, const Ref<UITableView>& table);
// Gives a row its first solve at the row's size: one laid out at the pool's
// default size keeps stale frames when the table resizes it during its own pass.
void lx_feedbackLayOutRow(UITableViewCell& cell, const UITableView& table, double height);
// Styles a screen's view, table and title bar (style 2 dark, any other light);
// returns whether it is dark.
bool lx_feedbackApplyScreenTheme(UIViewController& screen, UITableView& table, LXScreenTitleBar& titleBar,
                                 ZKThemeStyle style);
// Presents the compose sheet from the root container, in the caller's theme;
// a reply to `feedbackToReply` when one is given.
void lx_feedbackPresentComposeSheet(UIViewController& from, ZKThemeStyle style,
                                    const Ref<LXFeedback>& feedbackToReply = nullptr);
