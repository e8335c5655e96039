#include "commerce/LXCommerceNeighbours.h"

#include "commerce/credits/LXCommerceCreditManager.h"

void LXCommerceRegisterNeighbours() { LXCommerceRegisterCreditManager(); }
