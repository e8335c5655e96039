#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/UIWindow.h"

// The signed-in reader's help-desk threads from an in-process publisher, as
// settings pushes them ("feedback-list"). nullptr with the reason in `error`.
Ref<UIWindow> feedbackListDemo(bool dark, std::shared_ptr<void>& keepAlive, std::string& error);

// One of those threads with its replies and their thumbnails loaded
// ("feedback-thread"). nullptr with the reason in `error`.
Ref<UIWindow> feedbackThreadDemo(uint64_t threadID, bool dark, std::shared_ptr<void>& keepAlive, std::string& error);

// The help desk's image viewer presented over a plain screen on the second of
// three pages: a picture ("loaded"), or an address that cannot be loaded, with
// its failure hint, full red bar and retry button ("failed")
// ("feedback-viewer"). nullptr with the reason in `error`.
Ref<UIWindow> feedbackViewerDemo(const std::string& state, std::shared_ptr<void>& keepAlive, std::string& error);

// The help desk's compose sheet over a plain screen, keyboard up: a new
// feedback with text and a phone number, or (`reply`) an empty reply; with
// `images` pictures in its strip ("feedback-compose"). nullptr with the reason
// in `error`.
Ref<UIWindow> feedbackComposeDemo(bool reply, bool dark, int images, std::shared_ptr<void>& keepAlive,
                                  std::string& error);
