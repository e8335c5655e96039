#pragma once

#include "platform/foundation/Value.h"
#include "ui/share/ZKActivity.h"

// Registers the compose sheets the share items and the reader make by name
// (works share, erratum, link and chapter sheets) and the passage and
// illustration sheets of the reader, unless a test put its own in place, and
// the WeChat and Weibo bridges with the handler of their callbacks.
void LXSocialRegisterNeighbours();

// The vendor activity a share item names by its type; nullptr for any other type.
Ref<ZKActivity> lx_socialActivityOfType(const Value& type);
