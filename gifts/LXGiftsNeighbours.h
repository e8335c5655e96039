#pragma once

// Registers the gift and coupon screens the router makes by class and
// initialiser: the gift note ("/gift-note/"), the gift pack page ("/gift-pack/"),
// the gift page ("/gift/"), the gift lists ("/gift-list/"),
// the coupon list, redeem screen and FAQ, and the coupon give-away popup. The program entry calls it after the
// web layer's registration, before the app launches.
void LXGiftsRegisterNeighbours();
