#include "gifts/LXGiftsNeighbours.h"

#include "app/LXNeighbours.h"
#include "gifts/coupons/LXCouponFAQViewController.h"
#include "gifts/coupons/LXCouponRedeemViewController.h"

void LXGiftsRegisterNeighbours() {
  LXNeighbours::registerClass(LXCouponRedeemViewController::kClassName,
                              [] { return LXCouponRedeemViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXCouponFAQViewController::kClassName,
                              [] { return LXCouponFAQViewController::initWithNibName(); });
}
