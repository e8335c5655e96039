/*
 * Fills two registries with factories for the gift and coupon screens: LXNeighbours finds them by
 * class name alone, LXRouteScreens by class name and initialiser. No screen is built here; a
 * factory runs when its screen is asked for.
 */
#include "gifts/LXGiftsNeighbours.h"

#include "app/LXNeighbours.h"
#include "gifts/LXGiftListViewController.h"
#include "gifts/LXGiftNoteViewController.h"
#include "gifts/LXGiftPackViewController.h"
#include "gifts/LXGiftViewController.h"
#include "gifts/coupons/LXCouponFAQViewController.h"
#include "gifts/coupons/LXCouponGiveAwayPopupViewController.h"
#include "gifts/coupons/LXCouponListViewController.h"
#include "gifts/coupons/LXCouponRedeemViewController.h"
#include "web/router/LXRouteScreens.h"

void LXGiftsRegisterNeighbours() {
  LXGiftNoteViewController::registerScreen();
  LXGiftPackViewController::registerScreen();
  LXGiftViewController::registerScreen();
  LXGiftListViewController::registerScreen();
  // The gift list gets a second entry under its bare class name, besides what its own
  // registerScreen sets up.
  LXNeighbours::registerClass(LXGiftListViewController::kClassName,
                              [] { return LXGiftListViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXCouponRedeemViewController::kClassName,
                              [] { return LXCouponRedeemViewController::initWithNibName(); });
  // Made by class name there is no argument to carry a kind, so the list opens with kind 0.
  LXNeighbours::registerClass(LXCouponListViewController::kClassName,
                              [] { return LXCouponListViewController::initWithCouponListKind(0); });
  LXRouteScreens::registerInitializer(LXCouponListViewController::kClassName, "initWithCouponListKind:",
                                      [](const Value& arguments) -> Ref<UIViewController> {
                                        // A kind that is missing or not a number becomes 0: the
                                        // number 2 opens kind 2, while the text "2" opens kind 0.
                                        const Value& kind = arguments["couponListKind"];
                                        return LXCouponListViewController::initWithCouponListKind(
                                            kind.isNumber() ? kind.asUInt64() : 0);
                                      });
  LXNeighbours::registerClass(LXCouponFAQViewController::kClassName,
                              [] { return LXCouponFAQViewController::initWithNibName(); });
  LXCouponGiveAwayRegisterNeighbours();
}
