/*
 * Builds a dictionary screen for one term. initWithTerm looks the term up once, hands the term and
 * its senses to an inner screen and puts that screen in the navigation controller with a Done
 * button. The inner screen makes its labels in viewDidLoad, grouping the senses into rows, and
 * viewDidLayoutSubviews stacks them from top to bottom for the current width. An empty result
 * takes the same path, with one message label instead of rows.
 */
#include "platform/uikit/UIReferenceLibraryViewController.h"

#include <algorithm>

#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

namespace {

constexpr double kDictionaryMargin = 20;
constexpr double kHeadingFontSize = 28;
constexpr double kEntryFontSize = 19;
constexpr double kPartOfSpeechFontSize = 15;
constexpr double kSenseFontSize = 16;
constexpr double kNotFoundFontSize = 17;
constexpr double kSpaceAfterHeading = 14;
constexpr double kSpaceBeforeEntry = 18;
constexpr double kSpaceAfterEntry = 6;
constexpr double kSpaceBetweenSenses = 8;
// The sense number's column.
constexpr double kSenseNumberWidth = 24;
// A selection may be any length; the heading shows its start.
constexpr size_t kShownTermLength = 120;

// The term as a heading can show it: valid text without control characters
// or the blanks a selection took along, at most kShownTermLength characters.
std::string headingForTerm(std::string_view term) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!term.empty() && blank(term.front())) term.remove_prefix(1);
  while (!term.empty() && blank(term.back())) term.remove_suffix(1);
  // Valid UTF-8 takes at most three bytes per UTF-16 unit, so 480 bytes give about 160 units or
  // more. Whenever bytes are dropped here, the cut to 120 therefore follows and removes any
  // character split at the end, and a huge selection is not converted whole.
  std::u16string text = utf8ToUtf16Lossy(term.substr(0, 4 * kShownTermLength));
  const bool cut = text.size() > kShownTermLength;
  if (cut) {
    text.resize(kShownTermLength);
    // A character is not split in two.
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  // A line break inside a selection turns into a space, so the heading wraps by width alone.
  for (char16_t& c : text)
    if (c < 0x20 || c == 0x7f) c = u' ';
  return utf16ToUtf8(text) + (cut ? "\u2026" : "");
}

Ref<UILabel> dictionaryLabel(const Ref<UIFont>& font, const Ref<UIColor>& color) {
  Ref<UILabel> label = UILabel::create();
  label->setFont(font);
  label->setTextColor(color);
  // Zero means no limit on lines, so a long gloss wraps instead of being truncated.
  label->setNumberOfLines(0);
  return label;
}

// The screen inside the bar: the heading and the senses, grouped by entry
// (a word in one part of speech), in a scroll view.
class DefinitionsScreen : public UIViewController {
 public:
  DefinitionsScreen(std::string term, const std::vector<WordNetDictionary::Definition>& definitions)
      : term_(std::move(term)), definitions_(definitions) {}
  Ref<NSBundle> classBundle() const override { return nullptr; }

  void loadView() override {
    scroll_ = UIScrollView::create(UIScreen::mainScreen()->bounds());
    scroll_->setAlwaysBounceVertical(true);
    setView(scroll_);
  }

  void viewDidLoad() override {
    view()->setBackgroundColor(UIColor::whiteColor());
    heading_ = dictionaryLabel(UIFont::boldSystemFontOfSize(kHeadingFontSize), UIColor::blackColor());
    heading_->setText(headingForTerm(term_));
    view()->addSubview(heading_);
    if (definitions_.empty()) {
      notFound_ = dictionaryLabel(UIFont::systemFontOfSize(kNotFoundFontSize), UIColor::grayColor());
      notFound_->setText("No definitions found");
      view()->addSubview(notFound_);
      return;
    }
    const WordNetDictionary::Definition* entry = nullptr;
    int number = 0;
    for (const WordNetDictionary::Definition& sense : definitions_) {
      // Senses of one entry must be adjacent in the list: the comparison is with the current entry
      // alone, so coming back to an earlier one starts another heading. Two senses of "run" as a
      // noun and then one as a verb give heading, 1, 2, heading, 1.
      if (!entry || entry->headword != sense.headword || entry->partOfSpeech != sense.partOfSpeech) {
        entry = &sense;
        number = 0;
        rows_.push_back({entryLabel(sense), nullptr});
      }
      Ref<UILabel> numberLabel = dictionaryLabel(UIFont::systemFontOfSize(kSenseFontSize), UIColor::grayColor());
      numberLabel->setText(std::to_string(++number));
      Ref<UILabel> gloss = dictionaryLabel(UIFont::systemFontOfSize(kSenseFontSize), UIColor::darkGrayColor());
      gloss->setText(sense.gloss);
      rows_.push_back({gloss, numberLabel});
    }
    for (const Row& row : rows_) {
      if (row.number) view()->addSubview(row.number);
      view()->addSubview(row.text);
    }
  }

  void viewDidLayoutSubviews() override {
    const double width = std::max(0.0, view()->bounds().size.width - 2 * kDictionaryMargin);
    double y = kDictionaryMargin;
    // Measures with a practically unlimited height, so the label gets all the lines it needs at
    // width w. It reads y but leaves advancing it to the caller, which lets a number and its gloss
    // share one top.
    auto place = [&](const Ref<UILabel>& label, double x, double w) {
      const double height = label->sizeThatFits({w, 1e7}).height;
      label->setFrame(CGRectMake(x, y, w, height));
      return height;
    };
    y += place(heading_, kDictionaryMargin, width) + kSpaceAfterHeading;
    if (notFound_) y += place(notFound_, kDictionaryMargin, width);
    for (const Row& row : rows_) {
      if (!row.number) {
        // Before the first entry this adds to the space after the heading: 14 + 18 = 32 points.
        y += kSpaceBeforeEntry;
        y += place(row.text, kDictionaryMargin, width) + kSpaceAfterEntry;
        continue;
      }
      // The returned height is dropped, as the gloss sets the row's height. In a view 320 wide the
      // number starts at 20 and the gloss at 44, 256 wide.
      place(row.number, kDictionaryMargin, kSenseNumberWidth);
      y += place(row.text, kDictionaryMargin + kSenseNumberWidth, std::max(0.0, width - kSenseNumberWidth)) +
           kSpaceBetweenSenses;
    }
    scroll_->setContentSize({view()->bounds().size.width, y + kDictionaryMargin});
  }

 private:
  struct Row {
    Ref<UILabel> text;
    Ref<UILabel> number;  // a sense's; none for an entry's heading
  };

  // "run  verb": the entry's word, then its part of speech.
  static Ref<UILabel> entryLabel(const WordNetDictionary::Definition& sense) {
    auto text = NSMutableAttributedString::create(
        sense.headword, {{NSFontAttributeName, UIFont::boldSystemFontOfSize(kEntryFontSize)},
                         {NSForegroundColorAttributeName, UIColor::blackColor()}});
    text->appendAttributedString(NSAttributedString(
        "  " + sense.partOfSpeech, {{NSFontAttributeName, UIFont::italicSystemFontOfSize(kPartOfSpeechFontSize)},
                                    {NSForegroundColorAttributeName, UIColor::grayColor()}}));
    Ref<UILabel> label = dictionaryLabel(UIFont::boldSystemFontOfSize(kEntryFontSize), UIColor::blackColor());
    label->setAttributedText(text);
    return label;
  }

  std::string term_;
  std::vector<WordNetDictionary::Definition> definitions_;
  Ref<UIScrollView> scroll_;
  Ref<UILabel> heading_;
  Ref<UILabel> notFound_;
  std::vector<Row> rows_;
};

}  // namespace

bool UIReferenceLibraryViewController::dictionaryHasDefinitionForTerm(const std::string& term) {
  return WordNetDictionary::shared()->hasDefinitionForTerm(term);
}

Ref<UIReferenceLibraryViewController> UIReferenceLibraryViewController::initWithTerm(std::string term) {
  auto library = std::make_shared<UIReferenceLibraryViewController>();
  library->term_ = std::move(term);
  // The lookup reads library->term_ because the parameter has already been moved from.
  library->definitions_ = WordNetDictionary::shared()->definitionsForTerm(library->term_);
  library->setModalPresentationStyle(UIModalPresentationFormSheet);
  auto screen = std::make_shared<DefinitionsScreen>(library->term_, library->definitions_);
  screen->setTitle("Dictionary");
  // The library holds the screen, the screen its bar button and the button this handler, so a
  // strong capture would form a cycle and none of them would be freed.
  Weak<UIReferenceLibraryViewController> weak = library;
  screen->navigationItem()->setRightBarButtonItem(
      UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemDone, [weak](UIBarButtonItem&) {
        if (Ref<UIReferenceLibraryViewController> l = weak.lock()) l->done();
      }));
  library->setViewControllers({screen}, false);
  return library;
}

void UIReferenceLibraryViewController::done() { dismissViewControllerAnimated(true); }
