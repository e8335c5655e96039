#pragma once

#include <string>

#include "platform/uikit/UILabel.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"

// The publication's title page: title, subtitle, credits (author, translator,
// publisher) and the rights notice, as one vertically centred block.
class LXReaderPublicationBeginningPageView : public LXReaderPlaceholderPageView {
 public:
  static constexpr const char* kClassName = "LXReaderPublicationBeginningPageView";

  explicit LXReaderPublicationBeginningPageView(std::string reuseIdentifier = {});
  std::string className() const override { return kClassName; }

  // Up to three lines "Author: …", "Translator: …", "Publisher: …" for the
  // parts present and not empty; "" when none is.
  static std::string metaStringForPublication(LXReaderQorPublication& publication);
  // The two-line notice naming the publication's provider.
  static std::string copyrightStringForPublication(LXReaderQorPublication& publication);

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& subtitleLabel() const { return subtitleLabel_; }
  const Ref<UILabel>& metaLabel() const { return metaLabel_; }
  const Ref<UILabel>& copyrightLabel() const { return copyrightLabel_; }

 protected:
  void didChangeToContext() override;
  void updateAppearanceForStyle(uint64_t style) override;
  void updatePageConstraints() override;

 private:
  void resetAttributedTextsForLabels();

  Ref<UILabel> titleLabel_;
  Ref<UILabel> subtitleLabel_;
  Ref<UILabel> metaLabel_;
  Ref<UILabel> copyrightLabel_;
  // Equal spacers above and below the block, which so stays centred.
  Ref<UIView> topGuideView_;
  Ref<UIView> bottomGuideView_;
};
