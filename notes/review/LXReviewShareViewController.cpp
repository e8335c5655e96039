/*
 * Lets the user share a review with a text of their own, the review being previewed under it.
 * Making the sheet copies the review and cuts the works title; viewDidLoad builds the preview
 * label from these two, so both must be set before the view loads. lx_submit sends the review's
 * id, the message and the chosen destination, and reports success or failure to the base sheet.
 */
#include "notes/review/LXReviewShareViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "notes/review/LXReviewTexts.h"
#include "platform/uikit/UIView.h"

namespace {

// Every kind of line break reads as a blank, so that the preview is one run of text.
std::string withLineBreaksAsBlanks(const std::string& text) {
  // A carriage return followed by a line feed counts as one break, so "a\r\nb" becomes "a b" with
  // a single blank.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += ' ';
    } else if (c == '\n') {
      out += ' ';
    } else if (text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0) {
      out += ' ';
      // Both separators take three bytes in UTF-8: two are skipped here, the third by the loop's
      // own step.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Ref<LXReviewShareViewController> LXReviewShareViewController::create(const Ref<ZKActivity>& activity,
                                                                     const Ref<LXRemoteReview>& review,
                                                                     const std::string& worksTitle) {
  auto sheet = std::make_shared<LXReviewShareViewController>();
  sheet->initWithActivity(activity, review, worksTitle);
  return sheet;
}

void LXReviewShareViewController::initWithActivity(const Ref<ZKActivity>& activity, const Ref<LXRemoteReview>& review,
                                                   const std::string& worksTitle) {
  setActivity(activity);
  // A null review becomes an empty one, so the other methods can read review_ without a check.
  review_ = review ? std::make_shared<LXRemoteReview>(*review) : std::make_shared<LXRemoteReview>();
  worksTitle_ = lx_reviewCutTitle(worksTitle, kLongestWorksTitle, kLongestWorksTitle);
}

Ref<NSAttributedString> LXReviewShareViewController::attributedContentLabelText() const {
  const std::string author = review_->author ? review_->author->name : "";
  return lx_attributedPreviewText(lx_reviewLocalizedFormat("%@'s review of <%@>", {author, worksTitle_}),
                                  withLineBreaksAsBlanks(review_->content));
}

void LXReviewShareViewController::viewDidLoad() {
  LXShareComposeSheet::viewDidLoad();
  Ref<UIView> accessory = UIView::create(CGRectZero);
  contentLabel_ = lx_passageLabel(*accessory);
  contentLabel_->setAttributedText(attributedContentLabelText());
  setAccessoryView(accessory);
}

void LXReviewShareViewController::lx_submit() {
  if (!isViewLoaded() || isPosting()) return;
  const uint64_t reviewID = review_->id;
  const std::string text = message();
  const uint64_t to = destination();
  // The closure captures copies of the id, text and destination and no pointer to the sheet, so
  // what is sent is what stood there at the tap.
  postShare([=](const PostReply& reply) {
    Teleport::tweetReview(
        LXAppContext::sharedContext()->apiSession(), reviewID, text, to,
        [reply](const auto&, const auto&, const Value&) { reply(true); },
        [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); });
  });
}
