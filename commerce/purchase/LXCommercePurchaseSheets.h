#pragma once

// Registers the purchase sheet for the works profile's and the URL opener's
// sheet makers; the program entry calls it.
void LXCommerceRegisterPurchaseSheets();
