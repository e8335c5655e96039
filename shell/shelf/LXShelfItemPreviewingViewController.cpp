/*
 * Connects a pressed shelf cell to a cover preview, and the preview to the reader or the book's
 * profile. The shelf registers as previewing source, answers a press with a preview that carries
 * the cell's entry, and fills in the cover when it has loaded. A harder press commits to the
 * reader, while the preview's action opens the profile. Both ways resolve a route from the works'
 * ID, attach the same referrer and go through the root view controller.
 */
#include "shell/shelf/LXShelfItemPreviewingViewController.h"

#include "app/LXScreenTracking.h"
#include "data/LXWorks.h"
#include "foundation/ZKDeviceModel.h"
#include "data/LXWorksCover.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "shell/root/LXRootViewController.h"
#include "shell/shelf/LXShelfItemCell.h"
#include "shell/shelf/LXShelfViewController.h"

namespace {

Value worksParameters(const LXLocalShelfItem& item) { return Value::dictionary({{"worksID", item.publicationID()}}); }

Value previewTracking() {
  return Value::dictionary({{"referrer", std::string(LXShelfViewController::kPreviewReferrer)}});
}

}  // namespace

// --- The preview -----------------------------------------------------------------------

Ref<LXShelfItemPreviewingViewController> LXShelfItemPreviewingViewController::initWithNibName(const std::string*,
                                                                                              const Ref<NSBundle>&) {
  return std::make_shared<LXShelfItemPreviewingViewController>();
}

void LXShelfItemPreviewingViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  imageView_ = UIImageView::create();
  imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  view()->addSubview(imageView_);
  const NSLayoutConstraint::Views views = {{"imageView", imageView_}};
  // Pins the image view to all four edges, so the picture fills whatever size the preview is
  // given.
  for (const char* format : {"H:|[imageView]|", "V:|[imageView]|"})
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
}

std::vector<Ref<UIPreviewAction>> LXShelfItemPreviewingViewController::previewActionItems() {
  const std::string title = NSBundle::mainBundle()->localizedStringForKey("Show in Lumevo Store", "");
  // The handler receives the previewed controller as an argument and captures nothing, so the
  // action does not keep the preview alive.
  return {UIPreviewAction::actionWithTitle(title, UIPreviewActionStyleDefault, [](UIPreviewAction&, UIViewController& controller) {
    auto* preview = dynamic_cast<LXShelfItemPreviewingViewController*>(&controller);
    if (!preview || !preview->item()) return;
    Ref<UIViewController> profile =
        LXShelfViewController::matchRoute(LXShelfViewController::kProfileRoute, worksParameters(*preview->item()));
    // An unmatched route ends the action without any effect.
    if (!profile) return;
    // The tracking info is attached before the push, so it is in place when the profile appears.
    lx_updateTrackingInfo(*profile, previewTracking());
    if (auto root = lx_rootViewController(*preview)) root->lx_pushViewController(profile, true);
  })};
}

// --- The shelf's side ------------------------------------------------------------------------

bool LXShelfViewController::lx_registerForPreviewing() {
  // The version is tested first and the touch capability second; false tells the caller that
  // nothing was registered.
  if (!zk_isSystemVersionAtLeast("9.0")) return false;
  if (UITraitCollection::current().forceTouchCapability != UIForceTouchCapabilityAvailable) return false;
  registerForPreviewingWithDelegate(*this, selfAs<LXShelfViewController>(), view());
  return true;
}

Ref<UIViewController> LXShelfViewController::previewingContextViewControllerForLocation(
    UIViewControllerPreviewing& context, CGPoint location) {
  if (!collectionView_) return nullptr;
  // The location arrives in the coordinates of view() and must be converted, or a scrolled
  // collection view would give the wrong cell. A press between cells has no index path and starts
  // no preview.
  std::optional<NSIndexPath> path =
      collectionView_->indexPathForItemAtPoint(collectionView_->convertPointFromView(location, view().get()));
  if (!path) return nullptr;
  auto* cell = dynamic_cast<LXShelfItemCell*>(collectionView_->cellForItemAtIndexPath(*path));
  // Entries that are not fully downloaded get no preview, since committing one would open the
  // reader.
  if (!cell || !cell->item() || cell->item()->state() != LXLocalShelfItemStateDownloaded) return nullptr;
  // The source rectangle is the area that stays sharp while the rest blurs; it covers the cover
  // alone, without the title.
  context.setSourceRect(cell->convertRectToView(cell->coverRect(), view().get()));

  Ref<LXShelfItemPreviewingViewController> preview = LXShelfItemPreviewingViewController::initWithNibName();
  preview->setItem(cell->item());
  Ref<LXWorks> works = LXWorks::worksWithID(cell->item()->publicationID());
  // Without a works object there is no cover to load, yet the preview is still returned with its
  // entry, so committing it and its action keep working.
  if (!works) {
    preview->setPreferredContentSize(CGSizeZero);
    return preview;
  }
  // Held weakly, so a preview dismissed before the cover arrives can go away and the result is
  // dropped.
  Weak<LXShelfItemPreviewingViewController> weak = preview;
  lx_loadCoverImageForWorks(works, [weak](Ref<UIImage> image) {
    auto preview = weak.lock();
    if (!preview) return;
    // The image view is created in viewDidLoad, so the view must be loaded before the image view
    // is used.
    preview->loadViewIfNeeded();
    preview->imageView()->setImage(image);
    // Sizing to the image first makes the bounds usable as the preferred size: an image of 200 by
    // 300 points asks for a preview of 200 by 300.
    preview->imageView()->sizeToFit();
    preview->setPreferredContentSize(preview->imageView()->bounds().size);
  });
  return preview;
}

void LXShelfViewController::previewingContextCommitViewController(UIViewControllerPreviewing&,
                                                                  const Ref<UIViewController>& controller) {
  auto* preview = dynamic_cast<LXShelfItemPreviewingViewController*>(controller.get());
  // The state is checked again because the entry may have changed since the preview was opened.
  if (!preview || !preview->item() || preview->item()->state() != LXLocalShelfItemStateDownloaded) return;
  Ref<UIViewController> reader = matchRoute(kReaderRoute, worksParameters(*preview->item()));
  if (!reader) return;
  lx_updateTrackingInfo(*reader, previewTracking());
  if (auto root = lx_rootViewController(*this)) root->lx_presentViewController(reader, true);
}
