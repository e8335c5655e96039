/*
 * Lets the user write a comment on a review and posts it. The route's parameters give the review's
 * id and the line that names it, which viewDidLoad shows below the text. lx_submit checks the
 * message, posts it and then looks at two things: whether the request succeeded and whether the
 * server sent a comment back. Both are needed before the sheet closes; otherwise it stays open
 * with its text.
 */
#include "notes/review/LXReviewWriteCommentViewController.h"

#include <memory>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "notes/LXNotesViewController.h"
#include "notes/review/LXReviewTexts.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIFont.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/share/LXShareComposeSheets.h"

namespace {

// Longer works titles keep their first six characters.
constexpr uint64_t kCommentSheetTitleLength = 6;

const std::string* routeString(const Value& values, const char* key) {
  const Value* value = values.find(key);
  return value ? value->stringIf() : nullptr;
}

// Line breaks count as content: only spaces and tabs make a comment blank.
bool isBlankComment(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

void LXReviewWriteCommentViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  if (!params) return;
  const Value values = params->dictionaryByRemovingMultipleValues();
  reviewID_ = lx_notesRouteUnsigned(values.find("reviewID")).value_or(0);
  const std::string* author = routeString(values, "author");
  const std::string* title = routeString(values, "works_title");
  pageTitle_ = lx_reviewLocalizedFormat(
      "Comment %@'s review of <%@>",
      {author ? *author : "",
       lx_reviewCutTitle(title ? *title : "", kCommentSheetTitleLength, kCommentSheetTitleLength)});
  // Parameters may come before or after the view loads: before, viewDidLoad picks up the stored
  // title; after, the label is updated here.
  if (contentLabel_) contentLabel_->setText(pageTitle_);
}

void LXReviewWriteCommentViewController::viewDidLoad() {
  LXComposeViewController::viewDidLoad();
  // The buttons' closures hold the sheet weakly, because a strong hold in its own buttons could
  // keep it from being freed.
  Weak<LXReviewWriteCommentViewController> weak = weakSelfAs<LXReviewWriteCommentViewController>();
  cancelButton()->addTarget(selfAs<UIResponder>(), "lx_dismiss", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_dismiss();
                            });
  submitButton()->addTarget(selfAs<UIResponder>(), "lx_submit", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_submit();
                            });
  const Ref<LXLayoutConstants> constants = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  Ref<UIView> accessory = UIView::create(CGRectZero);
  contentLabel_ = lx_passageLabel(*accessory);
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setFont(UIFont::systemFontOfSize(constants->infoTextSize()));
  contentLabel_->setTextColor(zk_grayColor());
  contentLabel_->setText(pageTitle_);
  setAccessoryView(accessory);
}

void LXReviewWriteCommentViewController::lx_submit() {
  if (!isViewLoaded() || isPosting()) return;
  const std::string content = message();
  const ZKThemeStyle style = hudThemeStyle();
  if (isBlankComment(content)) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Content must not be null"), style);
    return;
  }
  // Length is counted in UTF-16 units, not in visible characters: an emoji outside the basic plane
  // counts as two, so 2499 of them (4998 units) pass and 2500 are refused.
  if (utf16Length(content) > kLongestComment) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Content must be shorter than 5000"), style);
    return;
  }
  const uint64_t reviewID = reviewID_;
  // lx_post is told just true or false, so this shared flag carries the third outcome, a
  // successful request without a comment, from the reply to the closure that runs after it.
  auto isComment = std::make_shared<bool>(false);
  Weak<LXReviewWriteCommentViewController> weak = weakSelfAs<LXReviewWriteCommentViewController>();
  lx_post(
      [=](const PostReply& reply) {
        Teleport::addComment(
            LXAppContext::sharedContext()->apiSession(), content, reviewID,
            [reply, isComment](const auto&, const auto&, const Value& comment) {
              *isComment = comment.isDictionary();
              // The flag must be set before this call, since the closure that reads it may run at
              // once.
              reply(true);
            },
            [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); });
      },
      [weak, isComment, style] {
        Ref<LXReviewWriteCommentViewController> self = weak.lock();
        if (!self) return;
        // The server answered, but with no comment: the text stays for another try.
        if (!*isComment)
          return LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Add comment failed"), style);
        // The message waits for the dismissal, and takes the style by value so that it does not
        // need the sheet any more.
        self->lx_dismissWithCompletion([style] {
          LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Add comment succeeded"), style);
        });
      });
}

void LXReviewWriteCommentViewController::lx_dismissWithCompletion(std::function<void()> completion) {
  popOrDismiss(*this, std::move(completion));
}
