/*
 * Connects the WeChat and Weibo bridges to the rest of the app. Registration puts a factory under
 * each manager's class name, and the two link handlers pass a URL to the matching shared manager
 * and return its answer unchanged.
 */
#include "social/bridges/LXSocialBridges.h"

#include "app/LXNeighbours.h"
#include "social/bridges/LXWeiboBridge.h"
#include "social/bridges/LXWeixinBridge.h"

bool LXSocialBridgesCallbackHandler::handleWeixinOpenURL(const std::string& url) {
  return LXWeixinShareManager::sharedManager()->handleOpenURL(url);
}

bool LXSocialBridgesCallbackHandler::handleWeiboOpenURL(const std::string& url) {
  return LXWeiboShareManager::sharedManager()->handleOpenURL(url);
}

void LXSocialRegisterBridges() {
  LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [] { return std::make_shared<LXWeiboBridge>(); });
  LXNeighbours::registerClass(LXWeixinShareManager::kClassName, [] { return std::make_shared<LXWeixinBridge>(); });
  LXNeighbours::registerClass(LXSocialCallbackHandler::kClassName,
                              [] { return std::make_shared<LXSocialBridgesCallbackHandler>(); });
}
