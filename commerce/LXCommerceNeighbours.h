#pragma once

// Registers what the commerce layer answers for: the credit manager under the
// face's class name, the server cart under the cart's, and the purchase sheet
// for its two makers. The program entry calls it before the app launches.
void LXCommerceRegisterNeighbours();
