/*
 * Enters factories for the account screens under their class names, so that other code can make a
 * screen knowing only its name.
 */
#include "account/LXAccountNeighbours.h"

#include "account/LXAccountCommonWebViewController.h"
#include "account/LXSignInViewController.h"
#include "account/mine/LXMineViewController.h"
#include "account/profile/LXAccountProfileViewController.h"
#include "account/prompt/LXSignInAlert.h"
#include "account/prompt/LXSignInOrRegisterPromptViewController.h"
#include "app/LXNeighbours.h"

void LXAccountRegisterNeighbours() {
  // Registration stores a factory and builds no screen; each run of the factory makes a new
  // controller.
  LXNeighbours::registerClass("LXSignInViewController", [] { return std::make_shared<LXSignInViewController>(); });
  LXNeighbours::registerClass("LXSignUpViewController", [] { return std::make_shared<LXSignUpViewController>(); });
  LXNeighbours::registerClass("LXResetPasswordViewController",
                              [] { return std::make_shared<LXResetPasswordViewController>(); });
  LXNeighbours::registerClass("LXAccountProfileViewController",
                              [] { return std::make_shared<LXAccountProfileViewController>(); });
  // The prompt and the alert bring their own registration functions, called from here so that one
  // call covers them too.
  LXAccountPromptRegisterNeighbours();
  LXSignInAlertInstall();
  // The key comes from the class itself, so the two cannot drift apart.
  LXNeighbours::registerClass(LXMineViewController::kClassName, [] { return std::make_shared<LXMineViewController>(); });
}
