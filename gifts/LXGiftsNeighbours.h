#pragma once

// Registers the gifts and coupons screens under their class names. The
// program entry calls it before the app launches.
void LXGiftsRegisterNeighbours();
