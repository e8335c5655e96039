/*
 * Stacks up to four wrapping text labels and takes its height from them through constraints. Each
 * text setter stores its value and passes through one shared routine that creates, restyles or
 * removes the matching label. When the set of labels changes, that routine requests a constraint
 * update, which joins the remaining labels into a new vertical chain. A theme change runs the same
 * routine for each text, because the colour is part of the attributed string.
 */
#include "reader/navigation/_LXReaderTableOfContentsHeaderView.h"

#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Used twice on each side, so a label is four margins narrower than the header: with 13 and a
// width of 320, the text gets 320 - 52 = 268.
double headerMargin() { return zk_deviceClassValue(13, 15); }
double firstTop() { return zk_deviceClassValue(45, 47); }
double labelGap() { return zk_deviceClassValue(0, 2); }
double lastBottom() { return zk_deviceClassValue(45, 47); }
double titleFontSize() { return zk_deviceClassValue(24, 25); }
double titleLineHeight() { return zk_deviceClassValue(30, 32); }
double detailFontSize() { return zk_deviceClassValue(15, 16); }
double detailLineHeight() { return zk_deviceClassValue(22, 24); }
// The dark theme's header text: the light theme's grey on #2C2C2C would read
// as mid-grey on dark grey, so the dark header is set lighter than its rows.
constexpr double kDarkHeaderTextWhite = 190.0 / 255;

}  // namespace

Ref<_LXReaderTableOfContentsHeaderView> _LXReaderTableOfContentsHeaderView::create(CGRect frame) {
  return std::make_shared<_LXReaderTableOfContentsHeaderView>(frame);
}

_LXReaderTableOfContentsHeaderView::_LXReaderTableOfContentsHeaderView(CGRect frame) : UIView(frame) {}

// Reaches only labels that exist now; one created later reads the stored width in textDidChange.
// The four margins subtracted must match the leading and trailing insets in updateConstraints, or
// text would wrap at a width other than the one laid out.
void _LXReaderTableOfContentsHeaderView::setPreferredMaxLayoutWidth(double width) {
  // The key must be spelled as in valueForKey, which is where a reader of the property looks it
  // up.
  changeValueForKey("preferredMaxLayoutWidth", [&] { preferredMaxLayoutWidth_ = width; });
  for (const Ref<UILabel>& label : labels()) label->setPreferredMaxLayoutWidth(width - 4 * headerMargin());
}

void _LXReaderTableOfContentsHeaderView::setPublicationTitle(std::optional<std::string> title) {
  changeValueForKey("publicationTitle", [&] { publicationTitle_ = std::move(title); });
  textDidChange(Kind::Title);
}

void _LXReaderTableOfContentsHeaderView::setPublicationSubtitle(std::optional<std::string> subtitle) {
  changeValueForKey("publicationSubtitle", [&] { publicationSubtitle_ = std::move(subtitle); });
  textDidChange(Kind::Subtitle);
}

void _LXReaderTableOfContentsHeaderView::setPublicationAuthor(std::optional<std::string> author) {
  changeValueForKey("publicationAuthor", [&] { publicationAuthor_ = std::move(author); });
  textDidChange(Kind::Author);
}

void _LXReaderTableOfContentsHeaderView::setPublicationTranslator(std::optional<std::string> translator) {
  changeValueForKey("publicationTranslator", [&] { publicationTranslator_ = std::move(translator); });
  textDidChange(Kind::Translator);
}

// Returns a reference to the member itself, so that textDidChange can fill or clear the slot
// through it.
Ref<UILabel>& _LXReaderTableOfContentsHeaderView::labelOf(Kind kind) {
  switch (kind) {
    case Kind::Title: return publicationTitleLabel_;
    case Kind::Subtitle: return publicationSubtitleLabel_;
    case Kind::Author: return publicationAuthorLabel_;
    case Kind::Translator: break;
  }
  return publicationTranslatorLabel_;
}

const std::optional<std::string>& _LXReaderTableOfContentsHeaderView::textOf(Kind kind) const {
  switch (kind) {
    case Kind::Title: return publicationTitle_;
    case Kind::Subtitle: return publicationSubtitle_;
    case Kind::Author: return publicationAuthor_;
    case Kind::Translator: break;
  }
  return publicationTranslator_;
}

// The order here is the order on screen. Missing labels are skipped, so with only a title and an
// author the author sits directly below the title.
std::vector<Ref<UILabel>> _LXReaderTableOfContentsHeaderView::labels() const {
  std::vector<Ref<UILabel>> existing;
  for (const Ref<UILabel>& label :
       {publicationTitleLabel_, publicationSubtitleLabel_, publicationAuthorLabel_, publicationTranslatorLabel_}) {
    if (label) existing.push_back(label);
  }
  return existing;
}

void _LXReaderTableOfContentsHeaderView::textDidChange(Kind kind) {
  const std::optional<std::string>& text = textOf(kind);
  Ref<UILabel>& label = labelOf(kind);
  // Empty text counts as absent: the label goes away instead of leaving a blank line and its gap.
  // The constraints must then be rebuilt, since the neighbours were attached to the removed label.
  if (!text || text->empty()) {
    if (!label) return;
    label->removeFromSuperview();
    label = nullptr;
    setNeedsUpdateConstraints();
    return;
  }
  // An existing label is reused and keeps its place in the chain, so only a new one asks for new
  // constraints.
  if (!label) {
    label = UILabel::create();
    // Zero means no limit on lines, so long texts wrap and the header grows.
    label->setNumberOfLines(0);
    label->setPreferredMaxLayoutWidth(preferredMaxLayoutWidth_ - 4 * headerMargin());
    // Otherwise constraints made from the label's frame would conflict with those added in
    // updateConstraints.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(label);
    setNeedsUpdateConstraints();
  }
  bool title = kind == Kind::Title;
  auto style = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  style->alignment = NSTextAlignmentLeft;
  style->lineBreakMode = NSLineBreakByTruncatingTail;
  style->minimumLineHeight = title ? titleLineHeight() : detailLineHeight();
  style->hyphenationFactor = 1;
  Ref<UIColor> grey =
      zk_themeStyle(*this) == ZKThemeStyleDark ? UIColor::colorWithWhite(kDarkHeaderTextWhite, 1) : zk_grayColor();
  std::string shown = *text;
  // The name is put into a localised pattern, so each language can place its own words around it.
  if (kind == Kind::Author) {
    shown = LXReaderFormat(lx_readerLocalizedString("LXReaderTableOfContentsViewController.headerView."
                                                    "publicationAuthorLabel.text[publicationAuthor=%@]"),
                           {*text});
  } else if (kind == Kind::Translator) {
    shown = LXReaderFormat(lx_readerLocalizedString("LXReaderTableOfContentsViewController.headerView."
                                                    "publicationTranslatorLabel.text[publicationTranslator=%@]"),
                           {*text});
  }
  label->setAttributedText(NSAttributedString::create(
      shown, {{NSFontAttributeName, title ? zk_boldSystemFontOfSize(titleFontSize()) : zk_systemFontOfSize(detailFontSize())},
              {NSForegroundColorAttributeName, grey},
              {NSParagraphStyleAttributeName, style}}));
}

void _LXReaderTableOfContentsHeaderView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // Kinds without text return early in textDidChange, so this creates no labels.
  for (Kind kind : {Kind::Title, Kind::Subtitle, Kind::Author, Kind::Translator}) textDidChange(kind);
}

// Replaces the whole chain on each pass. The old constraints are deactivated before the list is
// cleared, because the list is the record of which ones to remove. The superclass is called last,
// as UIKit requires.
void _LXReaderTableOfContentsHeaderView::updateConstraints() {
  NSLayoutConstraint::deactivateConstraints(layoutConstraints_);
  layoutConstraints_.clear();
  std::vector<Ref<UILabel>> shown = labels();
  Ref<UIView> self = selfAs<UIView>();
  auto add = [&](const Ref<NSLayoutConstraint>& constraint) {
    if (constraint) layoutConstraints_.push_back(constraint);
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    const Ref<UILabel>& label = shown[i];
    add(NSLayoutConstraint::constraintWithItem(label, NSLayoutAttributeLeading, NSLayoutRelationEqual, self,
                                               NSLayoutAttributeLeading, 1, 2 * headerMargin()));
    add(NSLayoutConstraint::constraintWithItem(label, NSLayoutAttributeTrailing, NSLayoutRelationEqual, self,
                                               NSLayoutAttributeTrailing, 1, -2 * headerMargin()));
    // The first label hangs from the header's top and each later one from the label before it. A
    // single label is both first and last, so it gets both outer margins.
    if (i == 0) {
      add(NSLayoutConstraint::constraintWithItem(label, NSLayoutAttributeTop, NSLayoutRelationEqual, self,
                                                 NSLayoutAttributeTop, 1, firstTop()));
    } else {
      add(NSLayoutConstraint::constraintWithItem(label, NSLayoutAttributeTop, NSLayoutRelationEqual, shown[i - 1],
                                                 NSLayoutAttributeBottom, 1, labelGap()));
    }
    // This link gives the header its height. With the larger metrics, a one-line title and author
    // need at least 47 + 32 + 2 + 24 + 47 = 152 points. Without labels no constraint is added
    // here.
    if (i + 1 == shown.size()) {
      add(NSLayoutConstraint::constraintWithItem(self, NSLayoutAttributeBottom, NSLayoutRelationEqual, label,
                                                 NSLayoutAttributeBottom, 1, lastBottom()));
    }
  }
  NSLayoutConstraint::activateConstraints(layoutConstraints_);
  UIView::updateConstraints();
}

Value _LXReaderTableOfContentsHeaderView::valueForKey(const std::string& key) const {
  // An absent text reads as an empty Value, distinct from a Value holding an empty string.
  auto text = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
  if (key == "preferredMaxLayoutWidth") return Value(preferredMaxLayoutWidth_);
  if (key == "publicationTitle") return text(publicationTitle_);
  if (key == "publicationSubtitle") return text(publicationSubtitle_);
  if (key == "publicationAuthor") return text(publicationAuthor_);
  if (key == "publicationTranslator") return text(publicationTranslator_);
  return UIView::valueForKey(key);
}
