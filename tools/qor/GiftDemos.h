#pragma once

#include <memory>

#include "platform/uikit/UIWindow.h"

// `qor ui-render gift-post-to`: the gift post-to sheet over a plain screen,
// keyboard up, for a gift pack or a received gift, posting to the publisher's
// network (a few words typed, the counter below) or to Weibo (the default
// text selected), light or dark.
Ref<UIWindow> giftPostToDemo(bool giftPack, bool weibo, bool dark, std::shared_ptr<void>& keepAlive);
