/*
 * Fills four stacked labels from the bound context's publication and centres them as one block on
 * the page. Binding a context and changing the style both lead to resetAttributedTextsForLabels,
 * which rebuilds the attributed strings because font, paragraph style and colour are stored inside
 * them. The layout comes separately from updatePageConstraints. Both draw on one table of sizes
 * chosen by device class.
 */
#include "reader/pages/LXReaderPublicationBeginningPageView.h"

#include <map>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "reader/core/context/LXReaderContext.h"

namespace {

// The table below fills these by position, so a reordered or inserted field silently shifts the
// numbers of every row.
struct BeginningMetrics {
  double titleSize;
  double subtitleSize;
  double creditsSize;
  double noticeSize;
  double horizontalMargin;
};

// Per device class; the lookup falls back to the least specific entry.
const std::map<std::string, BeginningMetrics>& metricsTable() {
  // Built on the first call and kept for the life of the program, which lets metrics() hand out a
  // reference into it.
  static const std::map<std::string, BeginningMetrics> table = {
      {"block", {29, 18, 14, 12, 20}},
      {"block@2x", {29, 18, 14, 12, 20}},
      {"block-568h@2x", {29, 18, 14, 12, 20}},
      {"block-667h@2x", {30, 19, 15, 13, 20}},
      {"block@3x", {30, 19, 15, 13, 20}},
      {"block~ipad", {30, 19, 15, 13, 60}},
      {"block~ipad@2x", {30, 19, 15, 13, 60}},
  };
  return table;
}

// The lookup result is dereferenced without a check, so the table has to keep an entry that the
// base key "block" can fall back to.
const BeginningMetrics& metrics() { return *zk_deviceSpecificObjectForKey(metricsTable(), std::string("block")); }

// A minimum line height of 0 sets no minimum; a hyphenation factor of 1 lets long words break at
// line ends.
Ref<NSParagraphStyle> hyphenatedParagraph(NSTextAlignment alignment, double minimumLineHeight) {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = alignment;
  style->minimumLineHeight = minimumLineHeight;
  style->hyphenationFactor = 1;
  return style;
}

Ref<UILabel> multilineLabel() {
  auto label = UILabel::create();
  // Zero means no limit on the number of lines.
  label->setNumberOfLines(0);
  return label;
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

LXReaderPublicationBeginningPageView::LXReaderPublicationBeginningPageView(std::string reuseIdentifier)
    : LXReaderPlaceholderPageView(std::move(reuseIdentifier)),
      titleLabel_(multilineLabel()),
      subtitleLabel_(multilineLabel()),
      metaLabel_(multilineLabel()),
      copyrightLabel_(multilineLabel()),
      topGuideView_(UIView::create()),
      bottomGuideView_(UIView::create()) {
  // The explicit conversions give the braced list a single element type; the labels and the plain
  // views differ otherwise.
  for (const Ref<UIView>& view : {Ref<UIView>(titleLabel_), Ref<UIView>(subtitleLabel_), Ref<UIView>(metaLabel_),
                                  Ref<UIView>(copyrightLabel_), topGuideView_, bottomGuideView_}) {
    addSubview(view);
  }
  // Hidden views still take part in Auto Layout, so the guides hold their space without being
  // drawn.
  topGuideView_->setHidden(true);
  bottomGuideView_->setHidden(true);
}

std::string LXReaderPublicationBeginningPageView::metaStringForPublication(LXReaderQorPublication& publication) {
  std::string meta;
  auto addLine = [&](const char* key, const std::optional<std::string>& value) {
    if (!present(value)) return;
    // The break goes before a line, and only when one is already there, so skipped parts leave no
    // blank lines. With author A, no translator and publisher B the result is "Author:
    // A\nPublisher: B".
    if (!meta.empty()) meta += '\n';
    meta += LXReaderFormat(localizedString(key), {*value});
  };
  addLine("Author: %@", publication.publicationAuthor());
  addLine("Translator: %@", publication.publicationTranslator());
  addLine("Publisher: %@", publication.publicationPublisher());
  return meta;
}

std::string LXReaderPublicationBeginningPageView::copyrightStringForPublication(LXReaderQorPublication& publication) {
  return LXReaderFormat(localizedString("publication-beginning-page.copyright-notice.format-%@"),
                        {publication.publicationProvider()});
}

void LXReaderPublicationBeginningPageView::didChangeToContext() {
  LXReaderPlaceholderPageView::didChangeToContext();
  // When the page is unbound the labels keep their last texts until another context arrives.
  if (context()) resetAttributedTextsForLabels();
}

void LXReaderPublicationBeginningPageView::updateAppearanceForStyle(uint64_t style) {
  LXReaderPlaceholderPageView::updateAppearanceForStyle(style);
  resetAttributedTextsForLabels();
}

void LXReaderPublicationBeginningPageView::resetAttributedTextsForLabels() {
  Ref<LXReaderContext> context = this->context();
  if (!context) return;
  const Ref<LXReaderQorPublication>& publication = context->publication();
  const BeginningMetrics& m = metrics();
  const uint64_t style = themeStyleType();
  Ref<UIColor> foreground = foregroundColorForStyle(style);

  auto text = [](const std::string& string, NSAttributes attributes) -> Ref<NSAttributedString> {
    return NSAttributedString::create(string, std::move(attributes));
  };
  if (!publication) {
    // A context without a publication clears texts left from an earlier binding.
    for (const auto& label : {titleLabel_, subtitleLabel_, metaLabel_, copyrightLabel_}) label->setAttributedText(nullptr);
    return;
  }
  const std::string title = publication->publicationTitle();
  titleLabel_->setAttributedText(
      title.empty() ? nullptr
                    : text(title, {{NSFontAttributeName, boldFontWithDescriptor(boldFontDescriptor(), m.titleSize)},
                                   {NSParagraphStyleAttributeName, hyphenatedParagraph(NSTextAlignmentLeft, 0)},
                                   {NSForegroundColorAttributeName, foreground}}));
  const std::optional<std::string> subtitle = publication->publicationSubtitle();
  subtitleLabel_->setAttributedText(
      !present(subtitle)
          ? nullptr
          : text(*subtitle, {{NSFontAttributeName, fontWithDescriptor(fontDescriptor(), m.subtitleSize)},
                             {NSParagraphStyleAttributeName, hyphenatedParagraph(NSTextAlignmentLeft, 0)},
                             {NSForegroundColorAttributeName, foreground}}));
  metaLabel_->setAttributedText(text(metaStringForPublication(*publication),
                                     {{NSFontAttributeName, fontWithDescriptor(fontDescriptor(), m.creditsSize)},
                                      {NSParagraphStyleAttributeName, hyphenatedParagraph(NSTextAlignmentLeft, 22)},
                                      {NSForegroundColorAttributeName, foreground}}));
  copyrightLabel_->setAttributedText(
      text(copyrightStringForPublication(*publication),
           {{NSFontAttributeName, fontWithDescriptor(fontDescriptor(), m.noticeSize)},
            {NSParagraphStyleAttributeName, hyphenatedParagraph(NSTextAlignmentJustified, 18)},
            {NSForegroundColorAttributeName, alternateForegroundColorForStyle(style)}}));
}

void LXReaderPublicationBeginningPageView::updatePageConstraints() {
  LXReaderPlaceholderPageView::updatePageConstraints();
  const NSLayoutConstraint::Views views = {
      {"topGuideView", topGuideView_},     {"titleLabel", titleLabel_},
      {"subtitleLabel", subtitleLabel_},   {"metaLabel", metaLabel_},
      {"copyrightLabel", copyrightLabel_}, {"bottomGuideView", bottomGuideView_},
  };
  // The local name hides the function, hence the leading :: in its own initializer.
  const NSLayoutConstraint::Metrics metrics = {{"horizontalMargin", ::metrics().horizontalMargin}};
  // The two guides share whatever height the block leaves. On a page 600 high with 300 of text,
  // the gaps add 124, and each guide gets (600 - 424) / 2 = 88.
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
      "V:|[topGuideView][titleLabel]-4-[subtitleLabel]-60-[metaLabel]-60-[copyrightLabel][bottomGuideView(==topGuideView)]|",
      0, metrics, views));
  // Fixing both sides gives each label a definite width to wrap in: a margin of 20 on a page 320
  // wide leaves 280.
  for (const char* name : {"titleLabel", "subtitleLabel", "metaLabel", "copyrightLabel"}) {
    addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
        std::string("H:|-horizontalMargin-[") + name + "]-horizontalMargin-|", 0, metrics, views));
  }
}
