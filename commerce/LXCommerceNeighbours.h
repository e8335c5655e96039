#pragma once

// Registers what the commerce layer answers for: the credit manager under the
// face's class name. The program entry calls it before the app launches.
void LXCommerceRegisterNeighbours();
