/*
 * Lets the reader write a note on a marked passage of a works and posts it as an erratum. The
 * passage and its location come in through initWithWorks or through setParams with a route's
 * values, and both end in setWorks, which shortens the title and refreshes the passage label. The
 * located_ flag records whether the whole location is known; together with works_ it decides
 * whether canSubmit and lx_submit let a note go out. Sending copies the fields and goes through
 * lx_post, whose success step closes the sheet and hands on a notice.
 */
#include "social/compose/LXErratumViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "foundation/HVKLogger.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/share/LXShareComposeSheets.h"

namespace {

// A route value given as a number or as decimal digits.
std::optional<uint64_t> lx_erratumNumber(const Value& value) {
  if (value.isNumber()) return value.asUInt64();
  // Nineteen digits at most: the largest such number, 9999999999999999999, still fits in 64 bits,
  // while twenty digits could wrap around. An empty string counts as no number, not as 0.
  if (!value.isString() || value.string().empty() || value.string().size() > 19) return std::nullopt;
  // "042" runs through 0, 4 and 42; a sign, a space or a decimal point anywhere refuses the whole
  // string.
  uint64_t n = 0;
  for (char c : value.string()) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

Ref<LXErratumViewController> LXErratumViewController::initWithWorks(const Ref<LXWorks>& works,
                                                                    const std::string& content,
                                                                    uint64_t startParagraphID, uint64_t startOffset,
                                                                    uint64_t endParagraphID, uint64_t endOffset) {
  auto sheet = std::make_shared<LXErratumViewController>();
  sheet->content_ = content;
  sheet->startParagraphID_ = startParagraphID;
  sheet->startOffset_ = startOffset;
  sheet->endParagraphID_ = endParagraphID;
  sheet->endOffset_ = endOffset;
  sheet->located_ = true;
  sheet->setWorks(works);
  return sheet;
}

// A null works is allowed and leaves the sheet unable to submit. Before viewDidLoad there is no
// label yet, and viewDidLoad fills it from the same fields.
void LXErratumViewController::setWorks(const Ref<LXWorks>& works) {
  works_ = works;
  worksTitle_ = lx_shortenedWorksTitle(works ? works->title().value_or("") : "");
  if (contentLabel_) contentLabel_->setAttributedText(attributedContentLabelText());
}

void LXErratumViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  if (!params) return;
  const Value values = params->dictionaryByRemovingMultipleValues();
  const std::optional<uint64_t> worksID = lx_erratumNumber(values["worksID"]);
  const std::optional<uint64_t> fields[] = {
      lx_erratumNumber(values["startParagraphID"]), lx_erratumNumber(values["startOffset"]),
      lx_erratumNumber(values["endParagraphID"]), lx_erratumNumber(values["endOffset"])};
  located_ = true;
  // One missing value spoils the whole location; the four fields then stay as they were instead of
  // being half replaced.
  for (const auto& field : fields) located_ = located_ && field.has_value();
  if (located_) {
    startParagraphID_ = *fields[0];
    startOffset_ = *fields[1];
    endParagraphID_ = *fields[2];
    endOffset_ = *fields[3];
  }
  // Set ahead of setWorks, which rebuilds the label from content_.
  if (values["content"].isString()) content_ = values["content"].string();
  if (std::optional<uint64_t> theme = lx_erratumNumber(values["theme"])) setThemeStyle(*theme);
  if (!worksID || !located_)
    HVKLogger::sharedLogger()->logWithLevel(2, "--- LXErratumViewController: no works or location in the route");
  setWorks(worksID ? LXWorks::worksWithID(*worksID) : nullptr);
}

Ref<NSAttributedString> LXErratumViewController::attributedContentLabelText() const {
  return lx_attributedPassageText(worksTitle_, content_, nullptr);
}

void LXErratumViewController::viewDidLoad() {
  LXComposeViewController::viewDidLoad();
  // The buttons belong to the sheet and keep these handlers, so a strong reference here would make
  // a cycle.
  Weak<LXErratumViewController> weak = weakSelfAs<LXErratumViewController>();
  submitButton()->addTarget(selfAs<UIResponder>(), "lx_submit", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_submit();
                            });
  cancelButton()->addTarget(selfAs<UIResponder>(), "lx_dismiss", UIControlEventTouchUpInside,
                            [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->lx_dismiss();
                            });
  setPlaceholderText(lx_localizedString("Erratum"));
  Ref<UIView> accessory = UIView::create(CGRectZero);
  contentLabel_ = lx_passageLabel(*accessory);
  contentLabel_->setAttributedText(attributedContentLabelText());
  setAccessoryView(accessory);
}

bool LXErratumViewController::canSubmit() { return LXComposeViewController::canSubmit() && works_ && located_; }

void LXErratumViewController::lx_submit() {
  if (!works_ || !located_) return;
  // Copied out so the request closure holds plain values and does not depend on the sheet still
  // being alive.
  const uint64_t worksID = works_->ID();
  const std::string note = message();
  const uint64_t start = startParagraphID_, startOffset = startOffset_, end = endParagraphID_, endOffset = endOffset_;
  Weak<LXErratumViewController> weak = weakSelfAs<LXErratumViewController>();
  lx_post(
      [=](const PostReply& reply) {
        Teleport::tweetWorksErratumWithWorksID(
            LXAppContext::sharedContext()->apiSession(), worksID, note, start, startOffset, end, endOffset,
            [reply](const auto&, const auto&, const Value&) { reply(true); },
            [reply](const auto&, const auto&, const auto&, const Value&) { reply(false); });
      },
      [weak] {
        Ref<LXErratumViewController> self = weak.lock();
        if (!self) return;
        // Read while the sheet is at hand, since the closure that shows the notice does not hold
        // it.
        const ZKThemeStyle style = self->hudThemeStyle();
        popOrDismiss(*self, [style] {
          LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Work's erratum submitted"), style);
        });
      });
}

void LXErratumViewController::lx_dismiss() { popOrDismiss(*this); }
