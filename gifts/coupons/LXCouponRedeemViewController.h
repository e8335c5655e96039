#pragma once

#include <string>

#include "account/LXAccountCommonViewController.h"
#include "shell/root/LXScreenCapabilities.h"

class LXAccountEntryTextField;
class LXAccountPrimaryButton;
class ZKSeparatorView;

// Posted once after every successful redemption, after the screen has left.
inline constexpr const char* LXCouponRedeemViewControllerDidFinishRedemptionNotification =
    "LXCouponRedeemViewControllerDidFinishRedemptionNotification";

// The pushed screen on which the user types a coupon code and redeems it: one
// field, one button, the terms under a double hairline. The code goes to the
// server exactly as typed; success pops the screen and shows a toast (naming
// the works a coupon granted, a tap then opening the purchased library),
// failure keeps the screen and the code and shows why. It lives only in a
// navigation stack, however it is asked for. Main thread only.
class LXCouponRedeemViewController : public LXAccountCommonViewController, public LXLivesInNavigationStack {
 public:
  static constexpr const char* kClassName = "LXCouponRedeemViewController";
  static Ref<LXCouponRedeemViewController> initWithNibName() {
    return std::make_shared<LXCouponRedeemViewController>();
  }
  LXCouponRedeemViewController();

  // nullptr until the view is loaded.
  const Ref<LXAccountEntryTextField>& redemptionCodeTextField() const { return _redemptionCodeTextField; }
  const Ref<LXAccountPrimaryButton>& confirmationButton() const { return _confirmationButton; }
  const Ref<ZKSeparatorView>& redemptionDeclarationLabelTopSeparatorView() const {
    return _redemptionDeclarationLabelTopSeparatorView;
  }
  const Ref<UILabel>& redemptionDeclarationLabel() const { return _redemptionDeclarationLabel; }
  // Whether a redemption is waiting for the server's reply.
  bool isRedeeming() const { return redeeming_; }

  // The works title a success reply names: "works.title" when "type" reads 1.
  static std::string redeemedWorksTitle(const Value& reply);
  // The server's business message, or the screen's own failure text.
  static std::string failureMessage(const Value& reply);

  ButtonClass leftButtonClass() const override;
  void didClickLeftButton(UIButton& button, UIEvent* event) override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::string className() const override { return kClassName; }

 protected:
  void themeStyleDidChange() override;

 private:
  void updateConfirmationButton();
  void didClickConfirmationButton();
  void didRedeem(const Value& reply);
  void didFailToRedeem(const Value& reply);

  Ref<LXAccountEntryTextField> _redemptionCodeTextField;
  Ref<LXAccountPrimaryButton> _confirmationButton;
  Ref<ZKSeparatorView> _redemptionDeclarationLabelTopSeparatorView;
  Ref<UILabel> _redemptionDeclarationLabel;
  bool redeeming_ = false;
};
