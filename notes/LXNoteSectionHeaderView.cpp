/*
 * Builds a section header from a title label and two line layers, and colours them through
 * UIAppearance rules. Each constructor installs the default colours of its class once per process;
 * setUp then makes the label and layers that the colour setters write to. A setter that runs
 * before setUp would therefore meet null members. Layout stretches the label over the content view
 * and puts the lines at its bottom edge.
 */
#include "notes/LXNoteSectionHeaderView.h"

#include <mutex>

#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// A null colour becomes nullopt instead of being dereferenced, so a line can go without a colour.
std::optional<CGColor> headerLineColor(const Ref<UIColor>& color) {
  if (!color) return std::nullopt;
  return color->CGColor();
}

}  // namespace

LXNoteSectionHeaderView::LXNoteSectionHeaderView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier) {
  // The subclasses run this constructor first, so the base rule is registered before their own.
  static std::once_flag once;
  std::call_once(once, [] {
    UIAppearance<LXNoteSectionHeaderView>::appearance().set("tintColor", &LXNoteSectionHeaderView::setTintColor,
                                                            zk_grayColor());
  });
}

LXNoteSectionLightHeaderView::LXNoteSectionLightHeaderView(const std::string& reuseIdentifier)
    : LXNoteSectionHeaderView(reuseIdentifier) {
  static std::once_flag once;
  std::call_once(once, [] {
    UIAppearance<LXNoteSectionLightHeaderView>::appearance()
        .set("backgroundColor", &LXNoteSectionHeaderView::setBackgroundColor,
             UIColor::colorWithRed(1, 1, 1, 0.95))
        .set("tintColor", &LXNoteSectionHeaderView::setTintColor, zk_blackColor())
        .set("separatorGlossColor", &LXNoteSectionHeaderView::setSeparatorGlossColor, UIColor::clearColor())
        .set("separatorShadowColor", &LXNoteSectionHeaderView::setSeparatorShadowColor, zk_lightGrayColor());
  });
}

LXNoteSectionDarkHeaderView::LXNoteSectionDarkHeaderView(const std::string& reuseIdentifier)
    : LXNoteSectionHeaderView(reuseIdentifier) {
  // The gloss line is clear here as in the light header, which leaves the shadow line as the
  // visible hairline.
  static std::once_flag once;
  std::call_once(once, [] {
    UIAppearance<LXNoteSectionDarkHeaderView>::appearance()
        .set("backgroundColor", &LXNoteSectionHeaderView::setBackgroundColor,
             UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 0.95))
        // 4.5:1 on the header's grey.
        .set("tintColor", &LXNoteSectionHeaderView::setTintColor,
             UIColor::colorWithRed(166 / 255.0, 166 / 255.0, 166 / 255.0, 1))
        .set("separatorGlossColor", &LXNoteSectionHeaderView::setSeparatorGlossColor, UIColor::clearColor())
        .set("separatorShadowColor", &LXNoteSectionHeaderView::setSeparatorShadowColor,
             UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1));
  });
}

// The lines are added after the label, whose frame covers the whole content view, so they draw on
// top of it.
void LXNoteSectionHeaderView::setUp() {
  label_ = LXLabel::create();
  label_->setFont(zk_boldSystemFontOfSize(LXLayoutConstants::sharedConstants()->sectionTitleFontSize()));
  label_->setLxTextInsets(kTitleInsets);
  separatorLayer_ = CALayer::layer();
  separatorShadowLayer_ = CALayer::layer();
  contentView()->addSubview(label_);
  contentView()->layer()->addSublayer(separatorLayer_);
  contentView()->layer()->addSublayer(separatorShadowLayer_);
}

void LXNoteSectionHeaderView::configureWithSection(const LXNoteSection& section) { label_->setText(section.title()); }

void LXNoteSectionHeaderView::setTintColor(Ref<UIColor> color) {
  // The qualified call reaches UIView's setter; an unqualified one would call this method again
  // without end.
  UIView::setTintColor(UIColor::clearColor());
  noteAppearancePropertySet("tintColor");
  label_->setTextColor(std::move(color));
}

void LXNoteSectionHeaderView::setBackgroundColor(Ref<UIColor> color) {
  noteAppearancePropertySet("backgroundColor");
  // The colour goes to the content view and is not passed on to the base setter;
  // contentBackgroundColor reads it back from there.
  contentView()->setBackgroundColor(std::move(color));
}

void LXNoteSectionHeaderView::setSeparatorGlossColor(Ref<UIColor> color) {
  noteAppearancePropertySet("separatorGlossColor");
  separatorLayer_->setBackgroundColor(headerLineColor(color));
}

void LXNoteSectionHeaderView::setSeparatorShadowColor(Ref<UIColor> color) {
  noteAppearancePropertySet("separatorShadowColor");
  separatorShadowLayer_->setBackgroundColor(headerLineColor(color));
}

void LXNoteSectionHeaderView::layoutSubviews() {
  UITableViewHeaderFooterView::layoutSubviews();
  const CGSize size = contentView()->bounds().size;
  // One device pixel in points. At scale 2 and height 40 it is 0.5, so the gloss line sits at 39
  // and the shadow line at 39.5, against the bottom edge.
  const double pixel = 1 / UIScreen::mainScreen()->scale();
  label_->setFrame({{0, 0}, size});
  separatorLayer_->setFrame({{0, size.height - 2 * pixel}, {size.width, pixel}});
  separatorShadowLayer_->setFrame({{0, size.height - pixel}, {size.width, pixel}});
}
