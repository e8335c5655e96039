/*
 * Builds what the reader hands to the share sheet for a passage, an illustration or an annotation,
 * and posts annotations to the server. Each item source sorts an activity in the same way: a
 * compose activity gets a sheet carrying the item's data, one with a WeChat destination gets a
 * request, and the rest goes to LXActivityItemSource. An annotation's sheet does not post by
 * itself; its finish handler calls the posting function, which uploads an unsynced annotation
 * first. That work goes from the caller to a global queue and back to the main queue, where the
 * sheet is closed or kept.
 */
#include "reader/screen/LXExtendedReaderSharing.h"

#include <algorithm>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXNoteUploadOperation.h"
#include "data/LXWeixinWorks.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UIDevice.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/LXShareComposeSheets.h"
#include "ui/share/ZKActivity.h"

namespace {

// A null works and a works without a title both give an empty string, so callers need no check of
// their own.
std::string titleOf(const Ref<LXWorks>& works) { return works ? works->title().value_or("") : ""; }

}  // namespace

// --- Passage ------------------------------------------------------------------

_LXExtendedReaderUnderlineActivityItemSource::_LXExtendedReaderUnderlineActivityItemSource(
    Ref<LXWorks> works, std::string content, const LXReaderExternalLocation& externalLocation)
    : works_(std::move(works)), content_(std::move(content)), externalLocation_(externalLocation) {}

// The copy activity is refused before the base class is asked, because performActivity below has
// no branch that would supply an address for it.
bool _LXExtendedReaderUnderlineActivityItemSource::canPerformActivity(const ZKActivity& activity) const {
  if (activity.activityType() == ZKActivityTypeCopyToPasteboard) return false;
  return LXActivityItemSource::canPerformActivity(activity);
}

Ref<UIViewController> _LXExtendedReaderUnderlineActivityItemSource::activityViewControllerForActivity(
    ZKActivity& activity) {
  // Anything that is not a compose activity keeps the base class's controller; the sheet below is
  // built just for the compose ones.
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  auto sheet = LXUnderlineShareViewController::create(activity.selfAs<ZKActivity>(), works_, content_,
                                                      externalLocation_);
  sheet->setThemeStyle(themeStyle());
  return sheet;
}

void _LXExtendedReaderUnderlineActivityItemSource::performActivity(ZKActivity& activity) {
  const uint64_t destination = weixinDestination(activity);
  // A destination of 0 means the activity is not a WeChat one, so the base class performs it.
  if (!destination) return LXActivityItemSource::performActivity(activity);
  Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
  // A works without a readable manifest still links to its page, without a cover.
  LXWeixinWorks shown = lx_weixinWorks(works_).value_or(LXWeixinWorks{titleOf(works_), "", ""});
  // The page address is filled in whenever it is empty, whether the fallback above was used or the
  // manifest gave none. With a null works it stays empty, as the title does.
  if (shown.webpageURL.empty() && works_) shown.webpageURL = works_->url();
  weixin->tweetShareRequest(weixin->underlineRequest(shown, content_, std::nullopt), destination);
  // The activity counts as finished once the request has been handed over; no answer from WeChat
  // is awaited here.
  activity.activityDidFinish(true);
}

// --- Illustration ---------------------------------------------------------------

_LXExtendedReaderIllusActivityItemSource::_LXExtendedReaderIllusActivityItemSource(Ref<LXWorks> works,
                                                                                   uint64_t paragraphID,
                                                                                   uint64_t chapterID,
                                                                                   Ref<UIImage> illus)
    : works_(std::move(works)), paragraphID_(paragraphID), chapterID_(chapterID), image_(std::move(illus)) {}

// As for a passage, copying is ruled out first, since this item's performActivity has no address
// to put on the pasteboard.
bool _LXExtendedReaderIllusActivityItemSource::canPerformActivity(const ZKActivity& activity) const {
  if (activity.activityType() == ZKActivityTypeCopyToPasteboard) return false;
  return LXActivityItemSource::canPerformActivity(activity);
}

Ref<UIViewController> _LXExtendedReaderIllusActivityItemSource::activityViewControllerForActivity(
    ZKActivity& activity) {
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  // The sheet identifies the picture by paragraph and chapter as well as by works; a null works is
  // passed as id 0 with an empty title.
  auto sheet = LXIllusPageShareViewController::create(activity.selfAs<ZKActivity>(), paragraphID_, chapterID_,
                                                      works_ ? works_->ID() : 0, titleOf(works_), image_);
  sheet->setThemeStyle(themeStyle());
  return sheet;
}

void _LXExtendedReaderIllusActivityItemSource::performActivity(ZKActivity& activity) {
  const uint64_t destination = weixinDestination(activity);
  if (!destination) return LXActivityItemSource::performActivity(activity);
  Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
  // The image itself and the title make up the request, so unlike a passage no manifest data or
  // page address is looked up.
  weixin->tweetRequest(weixin->illusRequest(image_, titleOf(works_)), destination);
  activity.activityDidFinish(true);
}

// --- Annotation -----------------------------------------------------------------

_LXExtendedReaderAnnotationActivityItemSource::_LXExtendedReaderAnnotationActivityItemSource(
    Ref<LXWorksContext> worksContext, const LXReaderExternalLocation& externalLocation, Ref<LXAnnotation> annotation)
    : worksContext_(std::move(worksContext)), externalLocation_(externalLocation), annotation_(std::move(annotation)) {}

// This source does not override canPerformActivity, so copying is not refused here as it is for
// the other two; performActivity answers it with the annotation's address.
Ref<UIViewController> _LXExtendedReaderAnnotationActivityItemSource::activityViewControllerForActivity(
    ZKActivity& activity) {
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  Ref<ZKActivity> chosen = activity.selfAs<ZKActivity>();
  auto sheet = LXShareAnnotationViewController::create(chosen, worksContext_, externalLocation_);
  // This sheet takes a plain number, 1 for dark and 0 otherwise, where the other two sheets take
  // the ZKThemeStyle value itself.
  sheet->setThemeStyleType(themeStyle() == ZKThemeStyleDark ? 1 : 0);
  // The sheet stores the handler set below, so a strong reference captured in it would make the
  // sheet keep itself alive. The other values are copied into locals so that the handler does not
  // depend on this item source still existing.
  Weak<LXShareAnnotationViewController> weakSheet = sheet;
  Ref<LXWorksContext> worksContext = worksContext_;
  Ref<LXAnnotation> annotation = annotation_;
  const ZKThemeStyle style = themeStyle();
  sheet->setDidFinishComposingAnnotationHandler([weakSheet, worksContext, annotation, style] {
    Ref<LXShareAnnotationViewController> composed = weakSheet.lock();
    // A sheet that is gone or has lost its activity posts nothing, and no progress indicator is
    // put up that would have to be taken down.
    if (!composed || !composed->activity()) return;
    // The type picks the network: at most one of the two flags passed below is true for a given
    // activity.
    const std::string type = composed->activity()->activityType();
    LXSimpleProgressHUD::showWithThemeStyle(style);
    LXExtendedReaderPostAnnotation(
        worksContext, annotation, composed->content(), type == ZKActivityTypePostToHalvik,
        type == ZKActivityTypePostToSinaWeibo, LXAPITask::kDefaultTimeoutInterval, [weakSheet, style](bool posted) {
          // A failed post keeps the sheet, so the text the user wrote is not lost.
          if (!posted)
            return LXSimpleProgressHUD::showErrorWithStatus(
                lx_localizedString(
                    "Failed to share, please check your network connectivity and try again later."),
                style);
          LXSimpleProgressHUD::dismiss();
          if (Ref<LXShareAnnotationViewController> done = weakSheet.lock()) {
            // The activity is told of its success before the sheet is dismissed, while the sheet
            // can still supply it.
            if (Ref<ZKActivity> activity = done->activity()) activity->activityDidFinish(true);
            done->dismissViewControllerAnimated(true, nullptr);
          }
        });
  });
  return sheet;
}

void _LXExtendedReaderAnnotationActivityItemSource::performActivity(ZKActivity& activity) {
  // Copying is handled before the WeChat test, which would otherwise pass it on to the base class.
  // The annotation is dereferenced here and below, so the item must have been built with one.
  if (activity.activityType() == ZKActivityTypeCopyToPasteboard)
    return copyLinkAndFinish(activity, LXExtendedReaderAnnotationURL(*annotation_));
  const uint64_t destination = weixinDestination(activity);
  if (!destination) return LXActivityItemSource::performActivity(activity);
  Ref<LXWeixinShareManager> weixin = LXWeixinShareManager::sharedManager();
  Ref<LXWorks> works = worksContext_ ? worksContext_->works() : nullptr;
  // A works without a readable manifest still gives its title.
  LXWeixinWorks shown = lx_weixinWorks(works).value_or(LXWeixinWorks{titleOf(works), "", "", "", "", "", ""});
  Ref<LXWeixinShareRequest> request = weixin->annotationRequest(
      {annotation_->annotationID(), annotation_->UUID(), annotation_->note(), annotation_->content()}, shown);
  // When no request could be built the activity finishes as failed and nothing is sent.
  if (!request) return activity.activityDidFinish(false);
  weixin->tweetShareRequest(request, destination);
  activity.activityDidFinish(true);
}

std::string LXExtendedReaderAnnotationURL(const LXAnnotation& annotation) {
  // A server id of 42 gives the path /annotation/42/; an id of 0 means the server has not numbered
  // the annotation, and its UUID takes that place in the path.
  const std::string key = annotation.annotationID() ? std::to_string(annotation.annotationID()) : annotation.UUID();
  return LXWorks::storeWebURLWithPath("/annotation/" + key + "/");
}

void LXExtendedReaderPostAnnotation(const Ref<LXLocalWorksContext>& worksContext, const Ref<LXAnnotation>& annotation,
                                    const std::string& text, bool toHalvik, bool toWeibo, double timeout,
                                    std::function<void(bool posted)> completion) {
  // The ids and the synced flag are read here, on the caller's thread, so the background block
  // works on plain copies and does not touch the annotation object.
  const uint64_t worksID = worksContext ? worksContext->worksID() : 0;
  const std::string UUID = annotation ? annotation->UUID() : "";
  const bool synced = annotation && annotation->isSynced();
  if (!worksContext || UUID.empty()) {
    // Even this immediate failure is delivered through the main queue, so the completion does not
    // run before this function has returned.
    DispatchQueue::main()->async([completion = std::move(completion)] { completion(false); });
    return;
  }
  // The block is mutable because the completion is moved on from its capture into the next block;
  // a const capture could not be moved from.
  DispatchQueue::global()->async([worksContext, worksID, UUID, synced, text, toHalvik, toWeibo, timeout,
                                  completion = std::move(completion)]() mutable {
    bool known = synced;
    if (!known) {
      auto upload = std::make_shared<LXAnnotationUploadOperation>(worksID, worksContext);
      upload->start();
      Ref<LXLocalAnnotationManager> store = LXLocalAnnotationManager::managerWithWorksID(worksID);
      const auto pending = store ? store->fetchUnsyncedAnnotations() : LXLocalAnnotationManager::Annotations{};
      // Whether the upload worked is read from the store, not from the operation: the annotation
      // counts as known when its UUID is no longer among the unsynced rows. An empty list
      // therefore means known, while a missing store means unknown.
      known = store && std::none_of(pending.begin(), pending.end(),
                                    [&](const Ref<LXAnnotation>& row) { return row->UUID() == UUID; });
    }
    DispatchQueue::main()->async([known, UUID, text, toHalvik, toWeibo, timeout,
                                  completion = std::move(completion)]() mutable {
      Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
      // Without a known annotation or a session the result is reported before the timer is set and
      // before anything is sent.
      if (!known || !session) return completion(false);
      // The first of the answer and the time-out decides; main queue only.
      auto pendingCompletion = std::make_shared<std::function<void(bool)>>(std::move(completion));
      // The first call swaps the stored function for null and runs it; later calls find null and
      // do nothing. If the answer comes after 3 seconds, the timer still fires but has no effect.
      // The function sits behind a shared pointer because finish is copied into three separate
      // blocks.
      auto finish = [pendingCompletion](bool posted) {
        if (auto done = std::exchange(*pendingCompletion, nullptr)) done(posted);
      };
      DispatchQueue::main()->after(timeout, [finish] { finish(false); });
      Teleport::shareAnnotationWithUUID(
          session, UUID, text, toHalvik, toWeibo,
          [finish](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) { finish(true); },
          [finish](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
            finish(false);
          });
    });
  });
}

Ref<ZKActivityViewController> LXExtendedReaderSharePassage(LXWorksContext& worksContext,
                                                          const LXReaderExternalLocation& location, ZKThemeStyle style,
                                                          CGRect rect, const Ref<UIView>& view,
                                                          UIViewController& presenter,
                                                          const LXPresentShareSheet& present) {
  // The flag includes the end character in the range, as the erratum report in the view controller
  // does.
  NSRange range = worksContext.locationRangeWithReaderExternalLocation(location, true);
  if (range.location == NSNotFound || range.length == 0) return nullptr;
  Ref<LXExtendedReaderContext> reader = worksContext.readerContext();
  if (!reader) return nullptr;
  std::optional<std::string> text = reader->charactersWithRange(range, location.chapterIndex);
  // The text is read out now and copied into the item, so the share does not depend on the
  // selection or the page staying as they are.
  if (!text || text->empty()) return nullptr;
  auto item = std::make_shared<_LXExtendedReaderUnderlineActivityItemSource>(worksContext.works(), *text, location);
  return LXShowShareSheet(item, style, rect, view, presenter, present);
}
