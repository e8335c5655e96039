#pragma once

#include <cstdint>

class UIViewController;

// The reader-following style of a controller: 0 light, 1 dark (the reader's
// theme values); 0 until set. Independent of the views' theme style.
uint64_t lx_style(const UIViewController& controller);
void set_lx_style(UIViewController& controller, uint64_t style);
