#pragma once

#include <optional>

#include "app/LXNeighbours.h"
#include "data/LXJSONWorks.h"
#include "data/LXWorks.h"

// What a WeChat message shows of an installed works (its manifest read as
// the server's model) or of the server's model; none for a works without a
// readable manifest.
std::optional<LXWeixinWorks> lx_weixinWorks(const Ref<LXWorks>& works);
LXWeixinWorks lx_weixinWorks(const LXJSONWorks& works);
