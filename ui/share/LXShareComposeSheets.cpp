#include "ui/share/LXShareComposeSheets.h"

#include "app/LXNeighbours.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {

// A sheet of the class registered under the name, else the plain one.
template <class T>
Ref<T> makeSheet() {
  Ref<T> sheet = LXNeighbours::make<T>(T::kClassName);
  return sheet ? sheet : std::make_shared<T>();
}

}  // namespace

void LXShareComposeSheet::viewDidLoad() {
  UIViewController::viewDidLoad();
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? UIColor::colorWithWhite(0.12, 1) : UIColor::whiteColor());
  Ref<UILabel> label = UILabel::create(CGRectInset(view()->bounds(), 20, 20));
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  label->setNumberOfLines(0);
  label->setFont(UIFont::systemFontOfSize(16));
  label->setTextColor(dark ? UIColor::colorWithWhite(0.8, 1) : UIColor::blackColor());
  label->setText(summary());
  view()->addSubview(label);
}

Ref<LXUnderlineShareViewController> LXUnderlineShareViewController::create(
    const Ref<ZKActivity>& activity, const Ref<LXWorks>& works, const std::string& content,
    const LXReaderExternalLocation& externalLocation) {
  auto sheet = makeSheet<LXUnderlineShareViewController>();
  sheet->initWithActivity(activity, works, content, externalLocation);
  return sheet;
}

void LXUnderlineShareViewController::initWithActivity(const Ref<ZKActivity>& activity, const Ref<LXWorks>& works,
                                                      const std::string& content,
                                                      const LXReaderExternalLocation& externalLocation) {
  setActivity(activity);
  works_ = works;
  content_ = content;
  externalLocation_ = externalLocation;
}

Ref<LXIllusPageShareViewController> LXIllusPageShareViewController::create(const Ref<ZKActivity>& activity,
                                                                           uint64_t paragraphID, uint64_t chapterID,
                                                                           uint64_t worksID,
                                                                           const std::string& worksTitle,
                                                                           const Ref<UIImage>& illus) {
  auto sheet = makeSheet<LXIllusPageShareViewController>();
  sheet->initWithActivity(activity, paragraphID, chapterID, worksID, worksTitle, illus);
  return sheet;
}

void LXIllusPageShareViewController::initWithActivity(const Ref<ZKActivity>& activity, uint64_t paragraphID,
                                                      uint64_t chapterID, uint64_t worksID,
                                                      const std::string& worksTitle, const Ref<UIImage>& illus) {
  setActivity(activity);
  paragraphID_ = paragraphID;
  chapterID_ = chapterID;
  worksID_ = worksID;
  worksTitle_ = worksTitle;
  illus_ = illus;
}

Ref<LXShareAnnotationViewController> LXShareAnnotationViewController::create(
    const Ref<ZKActivity>& activity, const Ref<LXWorksContext>& worksContext,
    const LXReaderExternalLocation& externalLocation) {
  auto sheet = makeSheet<LXShareAnnotationViewController>();
  sheet->initWithActivity(activity, worksContext, externalLocation);
  return sheet;
}

void LXShareAnnotationViewController::initWithActivity(const Ref<ZKActivity>& activity,
                                                       const Ref<LXWorksContext>& worksContext,
                                                       const LXReaderExternalLocation& externalLocation) {
  setActivity(activity);
  worksContext_ = worksContext;
  externalLocation_ = externalLocation;
}

void LXShareAnnotationViewController::finishComposing() {
  // A copy: the handler may let the sheet go, and a failed post lets the user send again.
  if (auto handler = finished_) handler();
}
