#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "ui/look/ZKThemeStyle.h"

// The table of contents' header: the publication's title (bold), subtitle,
// author and translator stacked in wrapping labels, each present only while
// its text is not empty. It sizes itself with constraints at the width the
// screen gives it; with no text at all it has no height. The four texts and
// the width are observable, and every setter call rebuilds its label, even
// with an unchanged value.
class _LXReaderTableOfContentsHeaderView : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXReaderTableOfContentsHeaderView> create(CGRect frame = CGRectZero);
  explicit _LXReaderTableOfContentsHeaderView(CGRect frame);

  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);
  const std::optional<std::string>& publicationTitle() const { return publicationTitle_; }
  void setPublicationTitle(std::optional<std::string> title);
  const std::optional<std::string>& publicationSubtitle() const { return publicationSubtitle_; }
  void setPublicationSubtitle(std::optional<std::string> subtitle);
  const std::optional<std::string>& publicationAuthor() const { return publicationAuthor_; }
  void setPublicationAuthor(std::optional<std::string> author);
  const std::optional<std::string>& publicationTranslator() const { return publicationTranslator_; }
  void setPublicationTranslator(std::optional<std::string> translator);

  // The labels that exist, in the order title, subtitle, author, translator.
  std::vector<Ref<UILabel>> labels() const;

  void updateConstraints() override;
  void zk_themeStyleDidChange() override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "_LXReaderTableOfContentsHeaderView"; }

 private:
  enum class Kind { Title, Subtitle, Author, Translator };
  void textDidChange(Kind kind);
  Ref<UILabel>& labelOf(Kind kind);
  const std::optional<std::string>& textOf(Kind kind) const;

  Ref<UILabel> publicationTitleLabel_;
  Ref<UILabel> publicationSubtitleLabel_;
  Ref<UILabel> publicationAuthorLabel_;
  Ref<UILabel> publicationTranslatorLabel_;
  std::vector<Ref<NSLayoutConstraint>> layoutConstraints_;
  double preferredMaxLayoutWidth_ = 0;
  std::optional<std::string> publicationTitle_;
  std::optional<std::string> publicationSubtitle_;
  std::optional<std::string> publicationAuthor_;
  std::optional<std::string> publicationTranslator_;
};
