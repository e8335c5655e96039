/*
 * Ties commerce services and screens to the class names LXNeighbours looks them up by. Four calls
 * go to the register functions of their own modules, while the balance and FAQ screens are
 * registered inline, each with a lambda that calls its create().
 */
#include "commerce/LXCommerceNeighbours.h"

#include "app/LXNeighbours.h"
#include "commerce/cart/LXCommerceCartManager.h"
#include "commerce/cart/LXStoreCartViewController.h"
#include "commerce/credits/LXAccountBalanceViewController.h"
#include "commerce/credits/LXCommerceCreditManager.h"
#include "commerce/credits/LXCreditFAQViewController.h"
#include "commerce/purchase/LXCommercePurchaseSheets.h"

void LXCommerceRegisterNeighbours() {
  LXCommerceRegisterCreditManager();
  LXCommerceRegisterCartManager();
  LXCommerceRegisterPurchaseSheets();
  LXCommerceRegisterCartScreen();
  LXNeighbours::registerClass(LXAccountBalanceViewController::kClassName,
                              [] { return LXAccountBalanceViewController::create(); });
  LXNeighbours::registerClass(LXCreditFAQViewController::kClassName, [] { return LXCreditFAQViewController::create(); });
}
