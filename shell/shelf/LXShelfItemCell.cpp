/*
 * Binds a shelf entry to its views and keeps them current until another entry, or none, is bound.
 * Binding registers for the entry's key changes and its download notification, then copies the
 * present values into the views; each later change updates just the part it affects. The overlay's
 * hidden flag is observed as well, because the cover is dimmed while the overlay shows. The unread
 * dot and the check box are created on first need, and the check box is dropped again after it
 * fades out.
 */
#include "shell/shelf/LXShelfItemCell.h"

#include <cfloat>
#include <cmath>

#include "app/LXAppContext.h"
#include "data/LXDownloadManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIScreen.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "ui/LXLocalizedString.h"

namespace {

// 3.5-inch, 4-inch, 4.7-inch, 5.5-inch phones, tablet, retina tablet.
constexpr LXReaderDeviceRow kCoverTitleSpacing = {6, 6, 8, 8, 10, 10};
constexpr double kCoverAspect = 1.5;
constexpr double kBadgeTitleGap = 2;
constexpr double kAccessoryInset = 5;
constexpr double kEditingFadeDuration = 0.3;
constexpr double kCoverAlpha = 1.0;
constexpr double kCoverAlphaUnderOverlay = 0.2;
constexpr double kSelectedAlphaFactor = 0.5;
constexpr double kHighlightedAlphaFactor = 0.8;

// Registration and removal both walk this list, which keeps them paired. A key added here also
// needs a branch in observeValueForKeyPath to have an effect.
const char* const kObservedItemKeys[] = {"state", "modificationDate", "accessDate", "title", "coverURL", "sample"};
const char* const kOverlayHiddenKey = "hidden";
constexpr const char* kUntitledNameKey = "shelf.item-cell.untitled-name[worksID=%@]";

}  // namespace

std::string LXShelfItemCell::nameOfItem(const LXLocalShelfItem& item) {
  // An empty title counts as missing and falls back to the numbered name.
  if (const std::optional<std::string>& title = item.title(); title && !title->empty()) return *title;
  return lx_localizedFormat(kUntitledNameKey, std::to_string(item.publicationID()));
}

Ref<LXShelfItemCell> LXShelfItemCell::create(CGRect frame) {
  auto cell = std::make_shared<LXShelfItemCell>(frame);
  cell->buildSubviews();
  return cell;
}

LXShelfItemCell::LXShelfItemCell(CGRect frame) : UICollectionViewCell(frame) {
  // The unread dot is placed to the left of the title, outside the content's left edge, so
  // clipping would cut it off.
  setClipsToBounds(false);
  setOpaque(false);
}

void LXShelfItemCell::buildSubviews() {
  coverView_ = _LXShelfItemCoverView::create();
  coverView_->setContentMode(UIViewContentModeScaleAspectFit);
  overlayView_ = _LXShelfItemOverlayView::create();
  titleLabel_ = _LXShelfItemTitleLabel::create();
  // The order of adding is the stacking order: the overlay must come after the cover to lie on top
  // of it.
  contentView()->addSubview(coverView_);
  contentView()->addSubview(overlayView_);
  contentView()->addSubview(titleLabel_);
  // Option 0 asks for no initial callback, which is why the cover's first alpha is set by hand
  // right after.
  overlayView_->addObserver(this, kOverlayHiddenKey, 0, nullptr);
  updateCoverAlpha();
}

LXShelfItemCell::~LXShelfItemCell() {
  // The overlay is null if the cell was constructed without buildSubviews, and then there is no
  // registration to undo.
  if (overlayView_) overlayView_->removeObserver(this, kOverlayHiddenKey);
  stopObservingItem();
}

// Must run while item_ still holds the old entry, because both removals name that entry as the
// observed object.
void LXShelfItemCell::stopObservingItem() {
  if (!item_) return;
  NSNotificationCenter::defaultCenter()->removeObserver(this, LXDownloadProgressDidBecomeActiveNotification,
                                                       item_.get());
  for (const char* key : kObservedItemKeys) item_->removeObserver(this, key);
}

void LXShelfItemCell::setItem(const Ref<LXLocalShelfItem>& item) {
  if (item == item_) return;
  stopObservingItem();
  item_ = item;
  setNeedsLayout();
  if (!item_) {
    // Unbinding resets every part, so a reused cell shows nothing of its former entry.
    overlayView_->setProgress(nullptr);
    overlayView_->setState(0);
    setUnreadBadgeShown(false);
    titleLabel_->setText(std::nullopt);
    coverView_->setCoverURL(nullptr);
    coverView_->setSample(false);
    return;
  }
  // The notification center keeps the block, so a weak reference is captured to let the cell be
  // destroyed while registered.
  Weak<LXShelfItemCell> weakSelf = weakSelfAs<LXShelfItemCell>();
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weakSelf](const Ref<NSNotification>& notification) {
        auto self = weakSelf.lock();
        if (!self) return;
        // A missing or differently typed progress object casts to null, which clears the overlay's
        // progress.
        self->overlayView_->setProgress(
            std::dynamic_pointer_cast<NSProgress>(notification->userObject(LXDownloadProgressUserInfoKey)));
      },
      LXDownloadProgressDidBecomeActiveNotification, item_.get());
  for (const char* key : kObservedItemKeys) item_->addObserver(this, key, 0, nullptr);

  Ref<LXDownloadManager> downloads = LXAppContext::sharedContext()->downloadManager();
  // A download may already be running at this point, and its notification will not be repeated, so
  // the current progress is fetched directly. The other values are read here too, since observing
  // reports only later changes.
  overlayView_->setProgress(downloads ? downloads->progressForPublicationWithID(item_->publicationID()) : nullptr);
  overlayView_->setState(item_->state());
  applyUnreadRule();
  titleLabel_->setText(nameOfItem(*item_));
  updateCoverURL();
  coverView_->setSample(item_->isSample());
}

void LXShelfItemCell::updateCoverURL() {
  const std::optional<std::string>& address = item_ ? item_->coverURL() : std::nullopt;
  coverView_->setCoverURL(address ? NSURL::URLWithString(*address) : nullptr);
}

void LXShelfItemCell::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                             const NSKeyValueChangeRecord& change, void* context) {
  // The overlay is checked before the entry, so its changes are handled even when no entry is
  // bound.
  if (object == overlayView_.get() && keyPath == kOverlayHiddenKey) {
    updateCoverAlpha();
    if (editingAccessoryView_) editingAccessoryView_->setSelected(isSelected());
    return;
  }
  if (!item_ || object != item_.get()) {
    UICollectionViewCell::observeValueForKeyPath(keyPath, object, change, context);
    return;
  }
  if (keyPath == "state") {
    overlayView_->setState(item_->state());
    applyUnreadRule();
  } else if (keyPath == "modificationDate" || keyPath == "accessDate") {
    applyUnreadRule();
  } else if (keyPath == "title") {
    titleLabel_->setText(nameOfItem(*item_));
  } else if (keyPath == "coverURL") {
    updateCoverURL();
  } else if (keyPath == "sample") {
    coverView_->setSample(item_->isSample());
  }
}

void LXShelfItemCell::applyUnreadRule() {
  // Only a downloaded entry can be unread. It is when it was never opened, or was modified after
  // the last opening: opened at 10:00 and modified at 12:00 shows the dot, while equal times or no
  // modification date hide it.
  if (!item_ || item_->state() != LXLocalShelfItemStateDownloaded) {
    setUnreadBadgeShown(false);
    return;
  }
  const std::optional<Date>& opened = item_->accessDate();
  const std::optional<Date>& modified = item_->modificationDate();
  setUnreadBadgeShown(!opened || (modified && *opened < *modified));
}

void LXShelfItemCell::setUnreadBadgeShown(bool shown) {
  if (!shown) {
    // The dot is hidden and not removed, so the next showing can use it again.
    if (unreadBadgeView_) unreadBadgeView_->setHidden(true);
    return;
  }
  if (!unreadBadgeView_) {
    unreadBadgeView_ = _LXShelfItemUnreadBadgeView::create();
    contentView()->addSubview(unreadBadgeView_);
    // layoutSubviews positions the dot only if it exists, so a new one needs another pass to get
    // its frame.
    setNeedsLayout();
  }
  unreadBadgeView_->setHidden(false);
}

void LXShelfItemCell::updateCoverAlpha() {
  // The factors multiply: a selected and highlighted cover under the overlay gets 0.2 * 0.5 * 0.8
  // = 0.08, and a plain one 1.0.
  double alpha = overlayView_->isHidden() ? kCoverAlpha : kCoverAlphaUnderOverlay;
  if (isSelected()) alpha *= kSelectedAlphaFactor;
  if (isHighlighted()) alpha *= kHighlightedAlphaFactor;
  coverView_->setAlpha(alpha);
}

void LXShelfItemCell::setSelected(bool selected) {
  // The base class goes first, because updateCoverAlpha reads the selection back through
  // isSelected().
  UICollectionViewCell::setSelected(selected);
  updateCoverAlpha();
  if (editingAccessoryView_) editingAccessoryView_->setSelected(selected);
}

void LXShelfItemCell::setHighlighted(bool highlighted) {
  UICollectionViewCell::setHighlighted(highlighted);
  updateCoverAlpha();
}

void LXShelfItemCell::layoutSubviews() {
  UICollectionViewCell::layoutSubviews();
  const CGRect content = contentView()->bounds();
  const double spacing = LXReaderDeviceValue(kCoverTitleSpacing);
  // The title gets what the cover leaves. For content of 95 by 178 and a spacing of 8, the cover
  // is ceil(142.5) = 143 high and the title starts at 151 with a height of 178 - 8 - 143 = 27.
  const CGRect cover = {content.origin, {content.size.width, std::ceil(content.size.width * kCoverAspect)}};
  // Compared before the new frame is set; afterwards the two would be equal.
  const bool coverMoved = !CGRectEqualToRect(cover, coverView_->frame());
  coverView_->setFrame(cover);
  overlayView_->setFrame(cover);
  titleLabel_->setFrame({content.origin.x, CGRectGetMaxY(cover) + spacing, content.size.width,
                         CGRectGetMaxY(content) - spacing - CGRectGetMaxY(cover)});
  if (unreadBadgeView_) {
    // The first line's center is read just below, so the title must be laid out at its new size
    // first.
    titleLabel_->layoutIfNeeded();
    const CGSize dot = unreadBadgeView_->intrinsicContentSize();
    const CGRect title = titleLabel_->frame();
    // With the title at x 0 and a dot 6 wide, the dot starts at 0 - 2 - 6 = -8. Vertically it is
    // centered on the first line, however many lines follow.
    unreadBadgeView_->setFrame({CGRectGetMinX(title) - kBadgeTitleGap - dot.width,
                                std::round(titleLabel_->centerYOfFirstLine() - dot.height / 2) + CGRectGetMinY(title),
                                dot.width, dot.height});
  }
  // The overlay's parts, the sample mark and the check box hang on the frames
  // just set: solve their constraints against them in this same pass.
  if (coverMoved) {
    overlayView_->setNeedsConstraintSolve();
    contentView()->layoutIfNeeded();
  }
}

void LXShelfItemCell::prepareForReuse() {
  UICollectionViewCell::prepareForReuse();
  // Unbinding also ends the observation of the old entry, so its later changes no longer reach
  // this cell.
  setItem(nullptr);
  setEditing(false, false);
}

bool LXShelfItemCell::isEditing() const {
  return editingAccessoryView_ && !editingAccessoryView_->isHidden() &&
         editingAccessoryView_->alpha() >= DBL_EPSILON;
}

void LXShelfItemCell::setEditing(bool editing, bool animated) {
  // A box that is fading out already counts as not editing, so turning editing on mid-fade passes
  // this check and fades the same box back in.
  if (editing == isEditing()) return;
  const double duration = animated ? kEditingFadeDuration : 0;
  if (editing) {
    if (!editingAccessoryView_) {
      editingAccessoryView_ = _LXShelfItemEditingAccessoryView::create(CGRectZero);
      // A new box starts transparent so that the fade has something to animate from.
      editingAccessoryView_->setAlpha(0);
      editingAccessoryView_->setTranslatesAutoresizingMaskIntoConstraints(false);
      contentView()->addSubview(editingAccessoryView_);
      NSLayoutConstraint::activateConstraints(
          {NSLayoutConstraint::constraintWithItem(editingAccessoryView_, NSLayoutAttributeTrailing,
                                                  NSLayoutRelationEqual, coverView_, NSLayoutAttributeTrailing, 1,
                                                  -kAccessoryInset),
           NSLayoutConstraint::constraintWithItem(editingAccessoryView_, NSLayoutAttributeBottom,
                                                  NSLayoutRelationEqual, coverView_, NSLayoutAttributeBottom, 1,
                                                  -kAccessoryInset)});
    }
    // Selection may have changed while no box existed, so it is copied over on each start of
    // editing.
    editingAccessoryView_->setSelected(isSelected());
    if (editingAccessoryView_->isHidden()) {
      editingAccessoryView_->setAlpha(0);
      editingAccessoryView_->setHidden(false);
    }
    Ref<_LXShelfItemEditingAccessoryView> box = editingAccessoryView_;
    UIView::animateWithDuration(duration, [box] { box->setAlpha(1); });
    return;
  }
  if (!editingAccessoryView_) return;
  Ref<_LXShelfItemEditingAccessoryView> box = editingAccessoryView_;
  Weak<LXShelfItemCell> weakSelf = weakSelfAs<LXShelfItemCell>();
  // The box is removed only if it is still the cell's box and still transparent. If editing was
  // switched on again during the fade, its alpha is back at 1 and it stays.
  UIView::animateWithDuration(duration, [box] { box->setAlpha(0); },
                              [weakSelf, box](bool finished) {
                                auto self = weakSelf.lock();
                                // A fade another animation interrupted keeps the box.
                                if (!self || !finished || self->editingAccessoryView_ != box || box->alpha() >= DBL_EPSILON) return;
                                box->removeFromSuperview();
                                self->editingAccessoryView_ = nullptr;
                              });
}
