#pragma once

// Registers the store's screens with the router's screen factories: the store
// home (the root container's Store tab), the named store page, the Column and
// Orvane sections, the author page and the store search, each with its plain
// initialiser; and the app's search bar, which the shelf's and the purchased
// list's toolbars make by name.
// Called by the program entry after LXWebRegisterNeighbours; a class a test
// registered first is kept.
void LXStoreRegisterNeighbours();
