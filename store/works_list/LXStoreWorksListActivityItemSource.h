#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"
#include "ui/share/LXActivityItemSource.h"

// A works list's share item keeps the list's effective parameters.
class _LXStoreWorksListActivityItemSource : public LXActivityItemSource {
 public:
  explicit _LXStoreWorksListActivityItemSource(Value parameters) : parameters_(std::move(parameters)) {}
  const Value& parameters() const { return parameters_; }

 private:
  Value parameters_;
};

// A topic's page on the publisher's site: the publisher's network and Weibo
// get the address's compose screen, WeChat a message of the page, the copy its
// address.
class _LXStoreWorksListTopicActivityItemSource : public _LXStoreWorksListActivityItemSource {
 public:
  // nullptr unless "type" is "topic", "id" a whole number and "title" a
  // non-empty string.
  static Ref<_LXStoreWorksListTopicActivityItemSource> initWithParameters(const Value& parameters);

  // The address is made of the id alone, so no title text reaches it.
  const std::string& topicURL() const { return topicURL_; }
  const std::string& topicTitle() const { return topicTitle_; }
  const std::optional<std::string>& topicDescription() const { return topicDescription_; }

  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  // The copy says so in the light style whatever the sheet's.
  void performActivity(ZKActivity& activity) override;

  _LXStoreWorksListTopicActivityItemSource(Value parameters, std::string URL, std::string title,
                                           std::optional<std::string> description)
      : _LXStoreWorksListActivityItemSource(std::move(parameters)),
        topicURL_(std::move(URL)),
        topicTitle_(std::move(title)),
        topicDescription_(std::move(description)) {}

 private:
  std::string topicURL_;
  std::string topicTitle_;
  std::optional<std::string> topicDescription_;
};

// "https://<web domain>/topic/<id>/"; a server QOR_SERVER names serves it itself.
std::string LXStoreWorksListTopicURL(uint64_t topicID);
