#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commerce/cart/LXStoreCartItem.h"
#include "web/profile/LXWorksProfileNeighbours.h"

// The server cart "wishlist" of the signed-in user, one request a call through
// the app context's API session; no state of its own. Completions run once, on
// main. A change that went through refreshes the user and flushes the works
// profile (whose observers have run before the completion).
class LXCommerceCartManager : public LXStoreCartManager {
 public:
  // The readable lines in the server's order, or nullopt and the load error text.
  using LoadCompletion = std::function<void(std::optional<std::vector<Ref<LXStoreCartItem>>> items,
                                            const std::optional<std::string>& errorMessage)>;

  static void loadCartItemsWithCompletionHandler(LoadCompletion completion);
  void addCartItemWithPublicationID(uint64_t publicationID, Completion completion) override;
  void removeCartItemWithPublicationID(uint64_t publicationID, Completion completion) override;
};

// Registers the manager under the cart's class name; the program entry calls it.
void LXCommerceRegisterCartManager();
