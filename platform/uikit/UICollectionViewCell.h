#pragma once

#include <string>

#include "platform/uikit/UIView.h"

class UICollectionViewLayoutAttributes;

// A view a collection view places from layout attributes and reuses.
class UICollectionReusableView : public UIView {
 public:
  using UIView::UIView;
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
  virtual void prepareForReuse() {}
  // Takes frame, alpha, hidden and z order; subclasses read their own fields after calling it.
  virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes);
  std::string className() const override { return "UICollectionReusableView"; }

 private:
  std::string reuseIdentifier_;
};

// One item: a content view, and a selected background over the background.
class UICollectionViewCell : public UICollectionReusableView {
 public:
  explicit UICollectionViewCell(CGRect frame = CGRectZero);
  static Ref<UICollectionViewCell> create() { return std::make_shared<UICollectionViewCell>(); }

  const Ref<UIView>& contentView() const { return contentView_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  void prepareForReuse() override;
  void willMoveToSuperview(UIView* newSuperview) override;
  void layoutSubviews() override;
  std::string className() const override { return "UICollectionViewCell"; }

 private:
  Ref<UIView> contentView_;
  bool selected_ = false;
  bool highlighted_ = false;
};
