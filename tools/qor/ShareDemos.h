#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIWindow.h"

// The share sheet over a plain screen, slid up on a phone or in its popover on
// a tablet, with the first `activities` vendor activities (1 to 5), an
// optional title and description, light or dark ("share-sheet"). nullptr with
// the reason in `error`.
Ref<UIWindow> shareSheetDemo(int activities, const std::optional<std::string>& title,
                             const std::optional<std::string>& description, bool dark,
                             std::shared_ptr<void>& keepAlive, std::string& error);

// Four social sharing bars: a new one, one with Weibo chosen but disabled
// (its bit kept, its check gone), one made private, and a dark one with the
// publisher's network chosen ("social-bar").
Ref<UIWindow> socialBarDemo(std::shared_ptr<void>& keepAlive);

// A compose sheet presented over a plain screen, keyboard up, with `text`
// typed: "underline", "illus", "works", "erratum", "url" or "chapter", light
// or dark ("compose"). Without a session the works sheet shows its profile's
// failure. nullptr with the reason in `error`.
Ref<UIWindow> composeSheetDemo(const std::string& sheet, const std::string& text, bool dark,
                               std::shared_ptr<void>& keepAlive, std::string& error);

// `qor ui-render gift-post-to`: the gift post-to sheet over a plain screen,
// keyboard up, for a gift pack or a received gift, posting to the publisher's
// network (a few words typed, the counter below) or to Weibo (the default
// text selected), light or dark.
Ref<UIWindow> giftPostToDemo(bool giftPack, bool weibo, bool dark, std::shared_ptr<void>& keepAlive);
