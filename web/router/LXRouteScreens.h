#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"

// Makers of the screens that the block routes build with a dedicated
// initialiser. The layer that owns a screen registers its maker under the
// class name and the initialiser ("LXGiftViewController",
// "initWithGiftUUID:"); the arguments arrive as a dictionary keyed by the
// initialiser's argument names ("giftUUID"). Screens made with the plain
// initialiser come from LXNeighbours by class name.
namespace LXRouteScreens {

using Initializer = std::function<Ref<UIViewController>(const Value& arguments)>;

void registerInitializer(const std::string& className, const std::string& initializer, Initializer maker);
bool isRegistered(const std::string& className, const std::string& initializer);
// nullptr when nobody registered the pair or the maker declines.
Ref<UIViewController> make(const std::string& className, const std::string& initializer, const Value& arguments);
// Forgets every maker (tests).
void reset();
// A placeholder maker, until the screen's layer registers the real one; it
// never replaces a maker already there.
void registerStandIn(const std::string& className, const std::string& initializer, Initializer maker);
struct Entry {
  std::string className;
  std::string initializer;
  bool standIn = false;
};
// Every pair registered, in order.
std::vector<Entry> entries();

}  // namespace LXRouteScreens
