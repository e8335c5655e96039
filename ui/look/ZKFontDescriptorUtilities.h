#pragma once

#include <string>
#include <vector>

#include "platform/uikit/UIFont.h"

// A descriptor of the first face name with the others, in order, as its cascade
// list; one name gives a plain descriptor, none gives nullptr. Names no
// installed face stands in for are kept: the platform skips them.
Ref<UIFontDescriptor> zk_fontDescriptorWithNames(const std::vector<std::string>& names);
