#pragma once

#include <cstdint>
#include <string>

#include "app/LXRouter.h"
#include "data/LXWorks.h"
#include "platform/uikit/UILabel.h"
#include "ui/share/LXComposeViewController.h"

// Reports an error in a book's text: the user's note on a passage selected in
// the reader, with the passage under the text. Made by the "/erratum/" route
// ("worksID", "content", "startParagraphID", "startOffset", "endParagraphID",
// "endOffset", "theme") or directly.
class LXErratumViewController : public LXComposeViewController, public LXRouteParametersReceiver {
 public:
  static constexpr const char* kClassName = "LXErratumViewController";
  static Ref<LXErratumViewController> initWithWorks(const Ref<LXWorks>& works, const std::string& content,
                                                    uint64_t startParagraphID, uint64_t startOffset,
                                                    uint64_t endParagraphID, uint64_t endOffset);
  // Takes the route's values; without a works id or the four location values
  // the sheet sends nothing.
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

  const Ref<LXWorks>& works() const { return works_; }
  const std::string& content() const { return content_; }
  const std::string& worksTitle() const { return worksTitle_; }
  const Ref<UILabel>& contentLabel() const { return contentLabel_; }
  Ref<NSAttributedString> attributedContentLabelText() const;

  void viewDidLoad() override;
  bool canSubmit() override;
  void lx_submit();
  void lx_dismiss();
  std::string className() const override { return kClassName; }

 private:
  void setWorks(const Ref<LXWorks>& works);

  Ref<LXWorks> works_;
  std::string content_;
  uint64_t startParagraphID_ = 0;
  uint64_t startOffset_ = 0;
  uint64_t endParagraphID_ = 0;
  uint64_t endOffset_ = 0;
  bool located_ = false;
  std::string worksTitle_;
  Ref<UILabel> contentLabel_;
};
