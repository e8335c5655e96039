#pragma once

// Registers the gift screens the router makes by class and initialiser:
// the gift note ("/gift-note/") and the gift pack page ("/gift-pack/").
// The program entry calls it after the web layer's registration.
void LXGiftsRegisterNeighbours();
