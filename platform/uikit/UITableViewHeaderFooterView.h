#pragma once

#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

// The view over or under a section: a content view and a text label, used by
// the table for sections that give a title.
class UITableViewHeaderFooterView : public UIView {
 public:
  static constexpr double kTextInset = 15;

  static Ref<UITableViewHeaderFooterView> create(std::string reuseIdentifier = {});
  explicit UITableViewHeaderFooterView(std::string reuseIdentifier = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
  const Ref<UIView>& contentView() const { return contentView_; }
  const Ref<UILabel>& textLabel() const { return textLabel_; }
  virtual void prepareForReuse() {}

  void layoutSubviews() override;
  std::string className() const override { return "UITableViewHeaderFooterView"; }

 private:
  void installSubviews();

  std::string reuseIdentifier_;
  Ref<UIView> contentView_;
  Ref<UILabel> textLabel_;
};
