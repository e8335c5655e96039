#pragma once

#include "data/LXLocalShelfItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewControllerPreviewing.h"

// The firm-press preview of a downloaded shelf book: its cover, filling the
// view, and one action, "Show in Lumevo Store", that opens the works' profile.
class LXShelfItemPreviewingViewController : public UIViewController, public UIPreviewActionItemsProvider {
 public:
  static Ref<LXShelfItemPreviewingViewController> initWithNibName(const std::string* nibName = nullptr,
                                                                  const Ref<NSBundle>& bundle = nullptr);

  // nullptr until the view loads.
  const Ref<UIImageView>& imageView() const { return imageView_; }
  const Ref<LXLocalShelfItem>& item() const { return item_; }
  void setItem(Ref<LXLocalShelfItem> item) { item_ = std::move(item); }

  void viewDidLoad() override;
  std::vector<Ref<UIPreviewAction>> previewActionItems() override;

 private:
  Ref<UIImageView> imageView_;
  Ref<LXLocalShelfItem> item_;
};
