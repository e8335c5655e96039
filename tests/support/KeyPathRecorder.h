#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

// An observer that writes down the key path of every change it hears, in order.
class KeyPathRecorder : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    heard.push_back(keyPath);
  }
  std::vector<std::string> heard;
};
