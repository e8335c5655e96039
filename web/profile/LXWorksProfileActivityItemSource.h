#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/LXShareItemMaker.h"

// The share item of a works: the publisher's network and Weibo get the
// works' compose screen, WeChat a message of its store page, the copy that
// page's address.
class LXWorksProfileActivityItemSource : public LXActivityItemSource {
 public:
  LXWorksProfileActivityItemSource(LXWorksShare works, std::optional<std::string> abstract)
      : works_(std::move(works)), abstract_(std::move(abstract)) {}

  const LXWorksShare& works() const { return works_; }
  const std::optional<std::string>& abstract() const { return abstract_; }
  // "https://<web host>/ebook/<works>/".
  std::string worksPageURL() const;

  // The registered "LXWorksShareViewController" made with
  // "initWithActivity:worksID:", else a placeholder of it, for the two
  // posting activities; the base's answer otherwise.
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  void performActivity(ZKActivity& activity) override;

 private:
  LXWorksShare works_;
  std::optional<std::string> abstract_;
};
