#pragma once

// A value of a two-class device-key table over the six "block…" keys: `small`
// for the 3.5- and 4-inch phones ("block@2x", "block-568h@2x"), `large` for the
// larger phones and the tablets ("block-667h@2x", "block@3x", "block~ipad",
// "block~ipad@2x"). A device that matches no key takes `small`, as the layout
// constants do. Looked up for the running device's profile.
double lx_deviceKeyTableValue(double small, double large);
