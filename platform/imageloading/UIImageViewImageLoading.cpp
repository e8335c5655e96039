/*
 * Ties each image view to at most one running load, through a main-thread map that starting,
 * cancelling, finishing and deallocation all update. Starting a load cancels the previous one,
 * shows the placeholder, then records the new operation, which the load's callback drops once
 * finished.
 */
#include "platform/imageloading/UIImageViewImageLoading.h"

#include <unordered_map>

#include "platform/uikit/MainThreadGuard.h"

namespace {

// The load each image view waits for, keyed by the view; main thread only.
std::unordered_map<const UIImageView*, Ref<ImageLoadOperation>>& runningLoads() {
  // Allocated once and never destroyed, so a view that dies during process exit can still look
  // itself up.
  static auto* loads = new std::unordered_map<const UIImageView*, Ref<ImageLoadOperation>>();
  return *loads;
}

}  // namespace

void cancelImageLoad(UIImageView& view) {
  requireMainThread("cancelImageLoad");
  auto& loads = runningLoads();
  auto found = loads.find(&view);
  if (found == loads.end()) return;
  // The entry stays (empty): it tells that the view's deallocation handler is in place.
  Ref<ImageLoadOperation> operation = std::move(found->second);
  found->second = nullptr;
  if (operation) operation->cancel();
}

void setImageWithURL(UIImageView& view, const Ref<NSURL>& url, const Ref<UIImage>& placeholder, uint32_t options,
                     ImageLoadCompletion completion, uint64_t maximumBytes) {
  requireMainThread("setImageWithURL");
  auto& loads = runningLoads();
  const UIImageView* key = &view;
  // An existing entry, even an empty one, means the handler is registered, so a view loading ten
  // images gets one handler, not ten.
  const bool known = loads.contains(key);
  cancelImageLoad(view);
  view.setImage(placeholder);
  if (!known) {
    view.addDeallocationHandler([key] {
      auto& all = runningLoads();
      auto found = all.find(key);
      if (found == all.end()) return;
      if (found->second) found->second->cancel();
      all.erase(found);
    });
  }
  // The load does not keep the view alive; once the view is gone, the caller's completion is
  // skipped too.
  Weak<UIImageView> weakView = view.selfAs<UIImageView>();
  // The callback must recognise its own operation, which exists only after the call returns;
  // completions run later on the main queue, so the holder is filled by then.
  auto holder = std::make_shared<const ImageLoadOperation*>(nullptr);
  Ref<ImageLoadOperation> load = ImageDownloader::sharedDownloader()->loadImageWithURL(
      url, options,
      [weakView, completion, holder](const Ref<UIImage>& image, const Ref<NSError>& error, ImageCacheType type, bool finished,
                             const Ref<NSURL>& loaded) {
        Ref<UIImageView> shown = weakView.lock();
        if (!shown) return;
        if (image) {
          shown->setImage(image);
          shown->setNeedsLayout();
        }
        // Cleared before the completion runs, so a load started from there keeps its entry. An
        // unfinished cached image leaves the load cancellable.
        if (finished) {
          auto found = runningLoads().find(shown.get());
          if (found != runningLoads().end() && found->second.get() == *holder) found->second = nullptr;
        }
        if (completion) completion(image, error, type, finished, loaded);
      },
      maximumBytes);
  *holder = load.get();
  loads[key] = load;
}
