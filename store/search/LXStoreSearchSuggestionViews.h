#pragma once

#include <string>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "platform/uikit/UILabel.h"
#include "ui/controls/LXIconButton.h"
#include "ui/widgets/LXLabel.h"

// The views of the store search's suggestions: hot words as blue tags,
// previous queries as full-width rows, section titles and the two footers.
// They keep the same colours in every theme.

// A hot word: white text on the kit blue, darker while touched.
class LXStoreSearchHotWordCell : public UICollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "HotCell";
  static constexpr double kHeight = 35;
  static Ref<LXStoreSearchHotWordCell> create();
  explicit LXStoreSearchHotWordCell(CGRect frame);

  // The cell width for a word: its text width plus the margins, at most the screen's width.
  static double sizeForTitle(const std::string& title);

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  void setTitle(const std::string& title) { titleLabel_->setText(title); }
  void setHighlighted(bool highlighted) override;
  void prepareForReuse() override;
  void layoutSubviews() override;
  std::string className() const override { return "LXStoreSearchHotWordCell"; }

 private:
  Ref<UILabel> titleLabel_;
};

// A previous query: a row of black text over a hairline.
class LXStoreSearchHistoryWordCell : public UICollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "HistoryCell";
  static constexpr double kHeight = 50;
  static Ref<LXStoreSearchHistoryWordCell> create();
  explicit LXStoreSearchHistoryWordCell(CGRect frame);

  const Ref<LXLabel>& titleLabel() const { return titleLabel_; }
  void setTitle(const std::string& title) { titleLabel_->setText(title); }
  void prepareForReuse() override;
  void layoutSubviews() override;
  std::string className() const override { return "LXStoreSearchHistoryWordCell"; }

 private:
  Ref<LXLabel> titleLabel_;
  Ref<CALayer> separatorLayer_;
};

// "Hot queries" or "Previous queries" in bold.
class LXStoreSearchSuggestionSectionHeader : public UICollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "header";
  static Ref<LXStoreSearchSuggestionSectionHeader> create();
  explicit LXStoreSearchSuggestionSectionHeader(CGRect frame);

  const Ref<LXLabel>& titleLabel() const { return titleLabel_; }
  void setTitle(const std::string& title) { titleLabel_->setText(title); }
  void prepareForReuse() override;
  void layoutSubviews() override;
  std::string className() const override { return "LXStoreSearchSuggestionSectionHeader"; }

 private:
  Ref<LXLabel> titleLabel_;
};

// A hairline along the top of the hot words' 15-point footer.
class LXStoreSearchHotSectionFooter : public UICollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "hotFooter";
  static constexpr double kHeight = 15;
  static Ref<LXStoreSearchHotSectionFooter> create();
  explicit LXStoreSearchHotSectionFooter(CGRect frame);
  void layoutSubviews() override;
  std::string className() const override { return "LXStoreSearchHotSectionFooter"; }

 private:
  Ref<CALayer> separatorLayer_;
};

class LXStoreSearchHistorySectionFooter;

// Told when the user asks to clear the previous queries.
class LXStoreSearchHistorySectionFooterDelegate {
 public:
  virtual ~LXStoreSearchHistorySectionFooterDelegate() = default;
  virtual void historySectionFooterDidSelectClearButton(LXStoreSearchHistorySectionFooter& /*footer*/) {}
};

// The previous queries' 80-point footer with the "Clear previous queries" pill.
class LXStoreSearchHistorySectionFooter : public UICollectionReusableView {
 public:
  static constexpr const char* kReuseIdentifier = "historyFooter";
  static constexpr double kHeight = 80;
  static constexpr double kButtonWidth = 200;
  static Ref<LXStoreSearchHistorySectionFooter> create();
  explicit LXStoreSearchHistorySectionFooter(CGRect frame);

  const Ref<LXIconButton>& clearButton() const { return clearButton_; }
  void setDelegate(Weak<LXStoreSearchHistorySectionFooterDelegate> delegate) { delegate_ = std::move(delegate); }
  void layoutSubviews() override;
  std::string className() const override { return "LXStoreSearchHistorySectionFooter"; }

 private:
  void buildSubviews();

  Ref<LXIconButton> clearButton_;
  Weak<LXStoreSearchHistorySectionFooterDelegate> delegate_;
};
