#pragma once

#include "shell/app/LXShellNeighbours.h"

// The app's URL opener as the neighbour every layer calls: it runs the links
// through zk_openURL of the shared application.
class LXAppURLOpener : public LXURLOpener {
 public:
  bool zk_openURL(const std::string& url, const Value& options) override;
  bool zk_openURL(const std::string& url, const Value& options, const Ref<UIViewController>& from) override;
};

// Registers the opener, and the reader screen's host that routes its links and
// its rating prompt here.
void LXURLOpenerRegisterNeighbours();
