#pragma once

#include <string>

#include "shell/url/LXURLOpenerNeighbours.h"

// Hands the links the WeChat and Weibo clients open in the app to the bridges.
class LXSocialBridgesCallbackHandler : public LXSocialCallbackHandler {
 public:
  bool handleWeixinOpenURL(const std::string& url) override;
  bool handleWeiboOpenURL(const std::string& url) override;
};

// Registers the WeChat and Weibo bridges and the callback handler that feeds them.
void LXSocialRegisterBridges();
