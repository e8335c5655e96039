#include "commerce/LXCommerceNeighbours.h"

#include "commerce/cart/LXCommerceCartManager.h"
#include "commerce/cart/LXStoreCartViewController.h"
#include "commerce/credits/LXCommerceCreditManager.h"
#include "commerce/purchase/LXCommercePurchaseSheets.h"

void LXCommerceRegisterNeighbours() {
  LXCommerceRegisterCreditManager();
  LXCommerceRegisterCartManager();
  LXCommerceRegisterPurchaseSheets();
  LXCommerceRegisterCartScreen();
}
