#pragma once

#include <cstdint>
#include <optional>

#include "app/LXAPITask.h"
#include "data/LXJSONWorks.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/share/LXShareComposeSheets.h"

// Recommends a whole book with a comment: cover, title and author of the
// works profile under the text. The profile is asked for when the sheet
// appears; submit waits for it. A failed profile says so and is asked for
// again the next time the sheet appears or the cover is tapped.
class LXWorksShareViewController : public LXShareComposeSheet {
 public:
  static constexpr const char* kClassName = "LXWorksShareViewController";
  static constexpr const char* kInitializer = "initWithActivity:worksID:";
  static Ref<LXWorksShareViewController> initWithActivity(const Ref<ZKActivity>& activity, uint64_t worksID);

  uint64_t worksID() const { return worksID_; }
  // The profile once it arrived.
  const std::optional<LXJSONWorks>& works() const { return works_; }
  bool isPreparedToSubmit() const { return preparedToSubmit_; }
  const Ref<UIImageView>& coverView() const { return coverView_; }
  const Ref<UILabel>& sectionTitleLabel() const { return sectionTitleLabel_; }
  const Ref<UILabel>& authorLabel() const { return authorLabel_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool canSubmit() override;
  void lx_submit() override;
  // Asks for the profile unless it is there or on its way.
  void loadProfile();
  std::string className() const override { return kClassName; }

 protected:
  std::string titleKey() const override { return "LXWorksShareViewController.titleLabel.text[activityTitle=%@]"; }

 private:
  uint64_t worksID_ = 0;
  std::optional<LXJSONWorks> works_;
  Ref<UIImageView> coverView_;
  Ref<UILabel> sectionTitleLabel_;
  Ref<UILabel> authorLabel_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  Ref<LXAPITask> task_;
  bool preparedToSubmit_ = false;
};

// The cover a works shows until its own arrives: a small grey book.
Ref<UIImage> lx_defaultSmallCoverImage();
