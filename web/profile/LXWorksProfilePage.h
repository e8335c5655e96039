#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/LXRouter.h"
#include "platform/foundation/Value.h"
#include "platform/web/JSContext.h"

// What the works profile screen says to its page "profile" and what the page
// may call back, kept apart from the screen so each text can be checked.

// The script of a works load: the page's action and route addresses as
// globals, then renderSections with the works reply.
std::string LXWorksProfilePageScript(const LXRouter& router, uint64_t worksID, const std::string& title,
                                     const std::string& worksJSON);

// The "qor_app" object: gift_note_uri, open_uri and alert_uri, each giving a
// qor address whose values are percent-escaped.
std::map<std::string, JSContext::Function> LXWorksProfileBridgeFunctions();

// The page's word for a shelf state; "download" for a works not on the shelf
// (nullopt state). An unknown state is a programming error and stops.
std::string LXWorksProfileDownloadStatusWord(std::optional<uint64_t> shelfState);

// A progress as the page's percentage: 0 while indeterminate, else the
// fraction clamped to 0...1, times 100, rounded.
uint64_t LXWorksProfileProgressPercent(bool indeterminate, double fractionCompleted);

// A publication id from a shelf notification: a number, or a string that is
// wholly an unsigned integer once white space is trimmed; anything else is
// logged at error level and gives nullopt.
std::optional<uint64_t> LXWorksProfilePublicationID(const Value& value);
