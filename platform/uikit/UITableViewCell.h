#pragma once

#include <string>

#include "platform/uikit/UIView.h"

enum UITableViewCellSelectionStyle : int64_t {
  UITableViewCellSelectionStyleNone = 0,
  UITableViewCellSelectionStyleBlue = 1,
  UITableViewCellSelectionStyleGray = 2,
  UITableViewCellSelectionStyleDefault = 3,
};

// One row of a table: a content view filling it, and a background shown while
// selected or highlighted. Reused: prepareForReuse clears per-row state.
class UITableViewCell : public UIView {
 public:
  explicit UITableViewCell(CGRect frame = CGRectMake(0, 0, 320, 44));
  static Ref<UITableViewCell> create() { return std::make_shared<UITableViewCell>(); }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
  // Where a cell's own views go: it slides aside when row actions show.
  const Ref<UIView>& contentView() const { return contentView_; }
  // Shown behind the content while selected or highlighted (unless the style is none).
  const Ref<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(Ref<UIView> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  void setSelected(bool selected) { setSelected(selected, false); }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated);
  UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(UITableViewCellSelectionStyle style);

  // Called before the cell is handed out again; clears selection and highlight.
  virtual void prepareForReuse();
  void layoutSubviews() override;
  void willMoveToSuperview(UIView* newSuperview) override;
  std::string className() const override { return "UITableViewCell"; }

 private:
  void installSubviews();
  void updateSelectedBackground();

  std::string reuseIdentifier_;
  Ref<UIView> contentView_;
  Ref<UIView> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
  UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleDefault;
};
