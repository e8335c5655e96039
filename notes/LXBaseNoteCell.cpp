/*
 * Shows a saved note as a table row: text, date, reading progress, optional picture and optional
 * quoted excerpt. Data enters through setItem, which fills the labels; layoutSubviews then places
 * them, deciding by what is currently hidden or empty. sizeThatFits computes the row height with
 * the same margins and line heights, so a change to one of these two methods usually needs the
 * matching change in the other. Colours, icon and line limits come from appearance defaults, which
 * the constructors register once per class. The views are made in setUp, which has to run before
 * any setter, setItem or layout.
 */
#include "notes/LXBaseNoteCell.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIAppearance.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Phones of 3.5 and 4 inches take the first number, larger devices the second.
double noteCellMetric(double small, double large) {
  return LXReaderDeviceValue({small, small, large, large, large, large});
}

constexpr double kNoteTextMinimumLineHeight = 24;
constexpr double kExcerptMinimumLineHeight = 20;

// An opaque grey with equal red, green and blue; the component runs from 0 to 1, hence the
// divisions by 255.
Ref<UIColor> noteCellGray(double component) { return UIColor::colorWithRed(component, component, component, 1); }

// The dark cells' text greys: each reads at 4.5:1 or better on the dark
// background (#2C2C2C), the secondary one included.
constexpr double kDarkContentGray = 180 / 255.0;
constexpr double kDarkSecondaryGray = 149 / 255.0;

// Used for both measuring and showing, so the height from sizeThatFits agrees with the text drawn
// later. The default paragraph style is copied before it is changed, as it is shared.
Ref<NSAttributedString> noteCellText(const std::string& text, double minimumLineHeight) {
  Ref<NSParagraphStyle> style = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  style->lineBreakMode = NSLineBreakByTruncatingTail;
  style->minimumLineHeight = minimumLineHeight;
  return NSAttributedString::create(text, {{NSParagraphStyleAttributeName, style}});
}

// A missing excerpt and an empty one count as the same. setItem and sizeThatFits both ask here, so
// a row gets no excerpt height unless the excerpt is also shown.
bool noteCellHasExcerpt(const LXNoteItem& item) {
  std::optional<std::string> excerpt = item.excerpt();
  return excerpt && !excerpt->empty();
}

}  // namespace

// Computed on the first call and kept for the life of the process, as the device class does not
// change. The values are given in the order of the struct's fields, so reordering those fields
// silently reassigns the numbers.
const LXBaseNoteCell::Metrics& LXBaseNoteCell::metrics() {
  static const Metrics values{noteCellMetric(18, 20), noteCellMetric(13, 15), noteCellMetric(15, 17),
                              noteCellMetric(15, 17), noteCellMetric(15, 17)};
  return values;
}

LXBaseNoteCell::LXBaseNoteCell() { registerAppearanceDefaults(); }
LXBaseNoteCell::~LXBaseNoteCell() = default;

// The defaults belong to the class, not to an instance, so one flag serves the whole process. Zero
// lines means no limit; the concrete kinds register 3 under their own class.
void LXBaseNoteCell::registerAppearanceDefaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    UIAppearance<LXBaseNoteCell>::appearance().set("numberOfContentLines", &LXBaseNoteCell::setNumberOfContentLines,
                                                   uint64_t{0});
  });
}

void LXBaseNoteCell::setUp() {
  setSelectionStyle(UITableViewCellSelectionStyleNone);
  const LXLayoutConstants& constants = *LXLayoutConstants::sharedConstants();
  auto label = [&](double size) {
    Ref<UILabel> made = UILabel::create();
    made->setFont(zk_systemFontOfSize(size));
    return made;
  };
  contentLabel_ = label(constants.textSize());
  contentLabel_->setNumberOfLines(0);
  timeLabel_ = label(constants.infoTextSize());
  progressLabel_ = label(constants.infoTextSize());
  iconView_ = UIImageView::create();
  iconView_->setContentMode(UIViewContentModeScaleAspectFit);
  noteImageView_ = UIImageView::create();
  noteImageView_->setContentMode(UIViewContentModeScaleAspectFill);
  noteImageView_->setClipsToBounds(true);
  excerptLabel_ = label(constants.infoTextSize());
  excerptLabel_->setNumberOfLines(0);
  excerptLabelSeparatorView_ = UIView::create(CGRectZero);
  excerptLabelSeparatorView_->setUserInteractionEnabled(false);
  bottomSeparatorView_ = ZKSeparatorView::create();
  bottomSeparatorView_->setSeparatorAxis(0);
  bottomSeparatorView_->setSeparatorSizeClass(1);
  // This is the one view here placed by constraints; without switching off the autoresizing
  // translation, its frame would become constraints that conflict with them. The other views get
  // frames in layoutSubviews.
  bottomSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  for (const Ref<UIView>& view :
       std::initializer_list<Ref<UIView>>{contentLabel_, timeLabel_, progressLabel_, iconView_, noteImageView_,
                                          excerptLabel_, excerptLabelSeparatorView_, bottomSeparatorView_})
    contentView()->addSubview(view);
  const NSLayoutConstraint::Views views = {{"_bottomSeparatorView", bottomSeparatorView_}};
  // Pins the line to both sides and to the bottom edge. No height is given here, so it has to come
  // from the separator view itself.
  for (const char* format : {"H:|[_bottomSeparatorView]|", "V:[_bottomSeparatorView]|"})
    NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
  excerptLabel_->setHidden(true);
  excerptLabelSeparatorView_->setHidden(true);
  // setThemeStyle returns early when the style is unchanged, so the first colours have to be put
  // on here.
  colorBottomSeparator();
}

// Style 1 is dark; any other value gets the light pair.
void LXBaseNoteCell::colorBottomSeparator() {
  if (themeStyle_ == 1)
    bottomSeparatorView_->setSeparatorColors(
        {UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1),
         UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1)});
  else
    bottomSeparatorView_->setSeparatorColors({zk_lightGrayColor(), zk_whiteColor()});
}

// The property is reported before the early return, so setting an unchanged style still counts as
// set. The names reported by these setters are the same strings the defaults are registered under;
// keep both in step.
void LXBaseNoteCell::setThemeStyle(uint64_t style) {
  noteAppearancePropertySet("themeStyle");
  if (style == themeStyle_) return;
  themeStyle_ = style;
  colorBottomSeparator();
}

void LXBaseNoteCell::setContentColor(Ref<UIColor> color) {
  noteAppearancePropertySet("contentColor");
  contentLabel_->setTextColor(std::move(color));
}
// The limit holds for each label separately: with 3, a row may show three lines of content and
// three more of excerpt. It also caps what sizeThatFits measures, so the measuring cell needs the
// same limit as the cell shown.
void LXBaseNoteCell::setNumberOfContentLines(uint64_t lines) {
  noteAppearancePropertySet("numberOfContentLines");
  contentLabel_->setNumberOfLines(int64_t(lines));
  excerptLabel_->setNumberOfLines(int64_t(lines));
}
void LXBaseNoteCell::setTimeColor(Ref<UIColor> color) {
  noteAppearancePropertySet("timeColor");
  timeLabel_->setTextColor(std::move(color));
}
void LXBaseNoteCell::setProgressColor(Ref<UIColor> color) {
  noteAppearancePropertySet("progressColor");
  progressLabel_->setTextColor(std::move(color));
}
void LXBaseNoteCell::setProgressIconColor(Ref<UIColor> color) {
  noteAppearancePropertySet("progressIconColor");
  iconView_->setTintColor(std::move(color));
}
void LXBaseNoteCell::setProgressIcon(Ref<UIImage> icon) {
  noteAppearancePropertySet("progressIcon");
  iconView_->setImage(std::move(icon));
}
void LXBaseNoteCell::setExcerptTextColor(Ref<UIColor> color) {
  noteAppearancePropertySet("excerptTextColor");
  excerptLabel_->setTextColor(std::move(color));
}
void LXBaseNoteCell::setExcerptSeparatorColor(Ref<UIColor> color) {
  noteAppearancePropertySet("excerptSeparatorColor");
  excerptLabelSeparatorView_->setBackgroundColor(std::move(color));
}

// The quoted hyphens are literal text in the pattern, giving a four-digit year, then month and day
// with two digits each.
std::string LXBaseNoteCell::formattedTime(Date time) {
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy'-'MM'-'dd");
  return formatter.stringFromDate(time);
}

// Takes a fraction and rounds to whole percent: 0.256 becomes "26%". Values above 1 are not
// clamped, so 1.5 gives "150%". The largest finite float has 39 digits, which fits the buffer.
std::string LXBaseNoteCell::formattedProgress(float progress) {
  // Written as a negated comparison so that NaN, for which every comparison is false, gives the
  // empty text just as a negative value does.
  if (!(progress >= 0)) return "";
  const float percent = progress * 100.0f;
  char text[64];
  std::snprintf(text, sizeof text, "%.0f%%", double(percent));
  return text;
}

// Items are compared by identity, so setting the same object again does not pick up changes made
// inside it. A null item empties the cell and hides the excerpt with its bar.
void LXBaseNoteCell::setItem(Ref<LXNoteItem> item) {
  if (item == item_) return;
  item_ = std::move(item);
  if (!item_) {
    contentLabel_->setAttributedText(NSAttributedString::create(""));
    timeLabel_->setText("");
    progressLabel_->setText("");
    noteImageView_->setImage(nullptr);
    excerptLabel_->setAttributedText(NSAttributedString::create(""));
    excerptLabel_->setHidden(true);
    excerptLabelSeparatorView_->setHidden(true);
    updatePrivateNoteIndicator();
    return;
  }
  contentLabel_->setAttributedText(noteCellText(item_->content(), kNoteTextMinimumLineHeight));
  timeLabel_->setText(formattedTime(item_->time()));
  progressLabel_->setText(formattedProgress(item_->progress()));
  if (!item_->imageKey().empty()) {
    // The weak reference keeps a slow load from holding the cell alive. The strong reference to
    // the item keeps its address from being taken by another item, so the identity check in the
    // completion stays meaningful.
    Weak<LXBaseNoteCell> weak = weakSelfAs<LXBaseNoteCell>();
    Ref<LXNoteItem> shown = item_;
    shown->loadImageWithCompletion([weak, shown](Ref<UIImage> image) {
      Ref<LXBaseNoteCell> self = weak.lock();
      // A reused cell shows another row now.
      if (!self || self->item_ != shown) return;
      self->noteImageView_->setImage(std::move(image));
      // The layout depends on whether an image is present, so its arrival has to trigger a new
      // pass.
      self->setNeedsLayout();
    });
  } else {
    noteImageView_->setImage(nullptr);
  }
  if (noteCellHasExcerpt(*item_)) {
    excerptLabel_->setAttributedText(noteCellText(*item_->excerpt(), kExcerptMinimumLineHeight));
    excerptLabel_->setHidden(false);
    excerptLabelSeparatorView_->setHidden(false);
  } else {
    excerptLabel_->setAttributedText(NSAttributedString::create(""));
    excerptLabel_->setHidden(true);
    excerptLabelSeparatorView_->setHidden(true);
  }
  // Has to come after the excerpt label is shown or hidden, because the indicator reads that
  // state.
  updatePrivateNoteIndicator();
}

// The mark appears just for an unpublicized item whose excerpt is visible; a private note without
// an excerpt gets none. Its view is made on first need and afterwards only hidden, so cells that
// never need it do not carry it.
void LXBaseNoteCell::updatePrivateNoteIndicator() {
  const bool shows = !excerptLabel_->isHidden() && item_ && !item_->isPublicized();
  if (!shows) {
    if (privateNoteIndicatorImageView_) privateNoteIndicatorImageView_->setHidden(true);
    return;
  }
  if (!privateNoteIndicatorImageView_) {
    Ref<UIColor> tint = themeStyle_ == 0 ? zk_grayColor() : noteCellGray(kDarkSecondaryGray);
    privateNoteIndicatorImageView_ = UIImageView::create(zk_tintedImageUsingColor(UIImage::imageNamed("ic_private_s"), tint));
    privateNoteIndicatorImageView_->setContentMode(UIViewContentModeScaleAspectFit);
    contentView()->addSubview(privateNoteIndicatorImageView_);
  }
  privateNoteIndicatorImageView_->setHidden(false);
}

void LXBaseNoteCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  // Dropping the item also makes a pending image load fail its identity check, and lets the same
  // item be set again later. When the item is already null this returns at once, and the direct
  // clearing below still empties the labels, for example after sizeThatFits has written into them.
  setItem(nullptr);
  contentLabel_->setText("");
  timeLabel_->setText("");
  progressLabel_->setText("");
  noteImageView_->setImage(nullptr);
}

// Measures by writing the item's text into this cell's own labels, without changing item_ or
// hiding anything, so a cell in use for measuring does not keep the text it showed before. The
// width is returned unchanged.
CGSize LXBaseNoteCell::sizeThatFits(CGSize size, const LXNoteItem& item) {
  const Metrics& m = metrics();
  const double imageBand = item.imageKey().empty() ? 0 : kImageBandHeight;
  const std::string content = item.content();
  // Empty content keeps this fixed height, with or without a picture; the layout then gives the
  // whole block to the picture.
  double textBlock = kEmptyTextBlockHeight;
  if (!content.empty()) {
    contentLabel_->setAttributedText(noteCellText(content, kNoteTextMinimumLineHeight));
    // The widths here have to equal those in layoutSubviews: the row less both side margins, and
    // for the excerpt less its indent as well. Otherwise lines would wrap differently and the
    // height would not fit.
    double textHeight = contentLabel_->sizeThatFits({size.width - 2 * m.horizontalMargin, size.height}).height;
    if (noteCellHasExcerpt(item)) {
      excerptLabel_->setAttributedText(noteCellText(*item.excerpt(), kExcerptMinimumLineHeight));
      textHeight +=
          excerptLabel_->sizeThatFits({size.width - kExcerptIndent - 2 * m.horizontalMargin, size.height}).height +
          m.excerptSpacing;
    }
    if (textHeight == 0)
      textBlock = imageBand;
    else if (imageBand > std::numeric_limits<double>::epsilon())
      textBlock = textHeight + imageBand + m.imageSpacing;
    else
      textBlock = textHeight;
  }
  return {size.width, textBlock + kFooterHeight + m.footerSpacing + 2 * m.verticalMargin};
}

// Works from the bottom up: the footer row is placed first, then the excerpt on the bottom of the
// remaining area T, and picture and content take what is left.
void LXBaseNoteCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  const Metrics& m = metrics();
  const CGSize bounds = this->bounds().size;
  const CGRect R = {{m.horizontalMargin, m.verticalMargin},
                    {bounds.width - 2 * m.horizontalMargin, bounds.height - 2 * m.verticalMargin}};
  CGSize fit = timeLabel_->sizeThatFits(R.size);
  timeLabel_->setFrame({{CGRectGetMinX(R), CGRectGetMaxY(R) - fit.height}, fit});
  fit = progressLabel_->sizeThatFits(R.size);
  progressLabel_->setFrame({{CGRectGetMaxX(R) - fit.width, CGRectGetMaxY(R) - fit.height}, fit});
  // Hangs off the progress label's left edge, so that label's frame has to be set first.
  iconView_->setFrame({{CGRectGetMinX(progressLabel_->frame()) - kIconOffset, CGRectGetMaxY(R) - kFooterHeight},
                       {kIconSide, kIconSide}});
  CGRect T = {R.origin, {R.size.width, R.size.height - kFooterHeight - m.footerSpacing}};
  if (!excerptLabel_->isHidden()) {
    fit = excerptLabel_->sizeThatFits({T.size.width - kExcerptIndent, T.size.height});
    const CGRect excerpt = {{CGRectGetMinX(T) + kExcerptIndent, CGRectGetMaxY(T) - fit.height}, fit};
    excerptLabel_->setFrame(excerpt);
    excerptLabelSeparatorView_->setFrame({{CGRectGetMinX(T), CGRectGetMinY(excerpt) - kExcerptBarOverhang},
                                          {kExcerptBarWidth, fit.height + 2 * kExcerptBarOverhang}});
    // The area grows by the spacing and starts that much higher, while its bottom meets the
    // excerpt's top. With T 100 high, an excerpt of 30 and a spacing of 10, it is 80 high and
    // starts 10 above T. Content measured at 60 is centred vertically by the label, which leaves
    // 10 on each side: it begins at T's old top and keeps its gap to the excerpt.
    const double height = T.size.height - fit.height + m.excerptSpacing;
    T = {{CGRectGetMinX(T), CGRectGetMinY(excerpt) - height}, {T.size.width, height}};
  }
  if (privateNoteIndicatorImageView_ && !privateNoteIndicatorImageView_->isHidden()) {
    const Ref<UIImage>& image = privateNoteIndicatorImageView_->image();
    const CGSize side = image ? image->size() : CGSizeZero;
    const CGRect time = timeLabel_->frame();
    // Centres the mark on the date's line, rounded to whole points: heights of 15 and 12 give 1.5,
    // so 2. A mark taller than the line gives a negative offset and moves up.
    const double d = std::round((time.size.height - side.height) / 2);
    privateNoteIndicatorImageView_->setFrame({{CGRectGetMaxX(T) - side.width, CGRectGetMinY(time) + d}, side});
  }
  // Asks for the loaded image, whereas sizeThatFits goes by the image key. The row's height thus
  // includes the band from the start, and the content fills the whole area until the picture
  // arrives.
  if (noteImageView_->image()) {
    if (!contentLabel_->text().empty()) {
      noteImageView_->setFrame({T.origin, {T.size.width, kImageBandHeight}});
      contentLabel_->setFrame({{CGRectGetMinX(T), CGRectGetMinY(T) + kImageBandHeight + m.imageSpacing},
                               {T.size.width, T.size.height - kImageBandHeight - m.imageSpacing}});
    } else {
      noteImageView_->setFrame(T);
      contentLabel_->setFrame(CGRectZero);
    }
  } else {
    contentLabel_->setFrame(T);
  }
}

// --- The kinds and their colours.

namespace {

// Registers what light and dark cells of a kind share. The icon becomes a template image so that
// the icon view's tint, set through progressIconColor, colours it; a null name registers no icon.
template <class Cell>
void noteCellKindDefaults(const char* icon) {
  auto proxy = UIAppearance<Cell>::appearance();
  proxy.set("numberOfContentLines", &LXBaseNoteCell::setNumberOfContentLines, uint64_t{3});
  if (icon) {
    Ref<UIImage> image = UIImage::imageNamed(icon);
    if (image) image = image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    proxy.set("progressIcon", &LXBaseNoteCell::setProgressIcon, image);
  }
}

// withProgress chooses which colours are registered: progress text and icon for bookmarks and
// underlines, excerpt text and bar for annotations, whose setUp takes the progress views out.
template <class Cell>
void noteCellLightDefaults(bool withProgress) {
  auto proxy = UIAppearance<Cell>::appearance();
  proxy.set("backgroundColor", &UIView::setBackgroundColor, zk_lightBackgroundColor())
      .set("contentColor", &LXBaseNoteCell::setContentColor, zk_blackColor())
      .set("timeColor", &LXBaseNoteCell::setTimeColor, zk_grayColor())
      .set("themeStyle", &LXBaseNoteCell::setThemeStyle, uint64_t{0});
  if (withProgress)
    proxy.set("progressColor", &LXBaseNoteCell::setProgressColor, zk_grayColor())
        .set("progressIconColor", &LXBaseNoteCell::setProgressIconColor, zk_blueColor());
  else
    proxy.set("excerptTextColor", &LXBaseNoteCell::setExcerptTextColor, zk_grayColor())
        .set("excerptSeparatorColor", &LXBaseNoteCell::setExcerptSeparatorColor, zk_lightGrayColor());
}

// The dark counterpart of the light defaults; keep the property names the same in both, or one
// theme leaves a property unset. Theme style 1 also selects the dark bottom separator.
template <class Cell>
void noteCellDarkDefaults(bool withProgress) {
  auto proxy = UIAppearance<Cell>::appearance();
  proxy.set("backgroundColor", &UIView::setBackgroundColor, zk_darkBackgroundColor())
      .set("contentColor", &LXBaseNoteCell::setContentColor, noteCellGray(kDarkContentGray))
      .set("timeColor", &LXBaseNoteCell::setTimeColor, noteCellGray(kDarkSecondaryGray))
      .set("themeStyle", &LXBaseNoteCell::setThemeStyle, uint64_t{1});
  if (withProgress)
    proxy.set("progressColor", &LXBaseNoteCell::setProgressColor, noteCellGray(kDarkSecondaryGray))
        .set("progressIconColor", &LXBaseNoteCell::setProgressIconColor, zk_blueColor());
  else
    proxy.set("excerptTextColor", &LXBaseNoteCell::setExcerptTextColor, noteCellGray(kDarkSecondaryGray))
        .set("excerptSeparatorColor", &LXBaseNoteCell::setExcerptSeparatorColor,
             UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1));
}

}  // namespace

// The flag is a static inside each constructor that uses the macro, so each class registers once,
// when its first cell is made. The body must not contain a comma outside parentheses, or the
// preprocessor splits it into two arguments.
#define LX_NOTE_CELL_DEFAULTS_ONCE(body) \
  static std::once_flag once;            \
  std::call_once(once, [] { body; })

LXBookmarkCell::LXBookmarkCell() { LX_NOTE_CELL_DEFAULTS_ONCE(noteCellKindDefaults<LXBookmarkCell>("ic_bookmark_s")); }
LXUnderlineCell::LXUnderlineCell() {
  LX_NOTE_CELL_DEFAULTS_ONCE(noteCellKindDefaults<LXUnderlineCell>("ic_underline_s"));
}
LXAnnotationCell::LXAnnotationCell() { LX_NOTE_CELL_DEFAULTS_ONCE(noteCellKindDefaults<LXAnnotationCell>(nullptr)); }

// The views leave the hierarchy but the base class still holds them, so setItem, the setters and
// layoutSubviews can go on using them without null checks.
void LXAnnotationCell::setUp() {
  LXBaseNoteCell::setUp();
  progressLabel()->removeFromSuperview();
  iconView()->removeFromSuperview();
  noteImageView()->removeFromSuperview();
}

LXLightBookmarkCell::LXLightBookmarkCell() {
  LX_NOTE_CELL_DEFAULTS_ONCE(noteCellLightDefaults<LXLightBookmarkCell>(true));
}
LXDarkBookmarkCell::LXDarkBookmarkCell() { LX_NOTE_CELL_DEFAULTS_ONCE(noteCellDarkDefaults<LXDarkBookmarkCell>(true)); }
LXLightUnderlineCell::LXLightUnderlineCell() {
  LX_NOTE_CELL_DEFAULTS_ONCE(noteCellLightDefaults<LXLightUnderlineCell>(true));
}
LXDarkUnderlineCell::LXDarkUnderlineCell() {
  LX_NOTE_CELL_DEFAULTS_ONCE(noteCellDarkDefaults<LXDarkUnderlineCell>(true));
}
LXLightAnnotationCell::LXLightAnnotationCell() {
  LX_NOTE_CELL_DEFAULTS_ONCE(noteCellLightDefaults<LXLightAnnotationCell>(false));
}
LXDarkAnnotationCell::LXDarkAnnotationCell() {
  LX_NOTE_CELL_DEFAULTS_ONCE(noteCellDarkDefaults<LXDarkAnnotationCell>(false));
}
#undef LX_NOTE_CELL_DEFAULTS_ONCE
