// The system's dictionary screen over the installed English dictionary,
// presented in a window as the reader presents it.
#include "platform/uikit/UIReferenceLibraryViewController.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

// Presents the dictionary screen from a plain root controller and reads the result back from its
// view tree, so the tests check what is laid out and not only the stored definitions.
class ReferenceLibraryTest : public ::testing::Test {
 public:
  Ref<UIReferenceLibraryViewController> present(const std::string& term) {
    Ref<UIReferenceLibraryViewController> library = UIReferenceLibraryViewController::initWithTerm(term);
    root->presentViewController(library, true);
    // Runs the animated presentation to its end on the manual clock. Layout follows, because the
    // tests read label frames.
    settleOnClock(clock.clock());
    window->layoutIfNeeded();
    return library;
  }

  // The screen's labels, top down, as a reader sees them.
  static std::vector<Ref<UILabel>> labelsOf(const Ref<UIReferenceLibraryViewController>& library) {
    std::vector<Ref<UILabel>> labels;
    // A std::function, because the lambda has to call itself by name. It visits a view before its
    // subviews and takes siblings in order, so the list is top down only as long as the screen
    // adds its labels in that order.
    std::function<void(const Ref<UIView>&)> walk = [&](const Ref<UIView>& view) {
      if (auto label = std::dynamic_pointer_cast<UILabel>(view)) labels.push_back(label);
      for (const Ref<UIView>& sub : view->subviews()) walk(sub);
    };
    walk(library->topViewController()->view());
    return labels;
  }
  static std::vector<std::string> textsOf(const Ref<UIReferenceLibraryViewController>& library) {
    std::vector<std::string> texts;
    for (const Ref<UILabel>& label : labelsOf(library)) texts.push_back(label->text());
    return texts;
  }

  // Declared first, so the manual clock is in place before the controller and window are made and
  // is destroyed after them.
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
};

TEST_F(ReferenceLibraryTest, AnswersWhetherTheDictionaryKnowsATerm) {
  EXPECT_TRUE(UIReferenceLibraryViewController::dictionaryHasDefinitionForTerm("harbour"));
  // Inflected forms count as known, not just the headwords.
  EXPECT_TRUE(UIReferenceLibraryViewController::dictionaryHasDefinitionForTerm("gardens"));
  EXPECT_FALSE(UIReferenceLibraryViewController::dictionaryHasDefinitionForTerm("the quay was"));
  EXPECT_FALSE(UIReferenceLibraryViewController::dictionaryHasDefinitionForTerm(""));
}

TEST_F(ReferenceLibraryTest, ShowsTheTermAndEachSenseUnderItsEntryAndDoneDismissesIt) {
  // The blanks a selection takes along around a word are not shown.
  Ref<UIReferenceLibraryViewController> library = present(" Quays\n");
  ASSERT_EQ(root->presentedViewController(), library);
  // The term is kept exactly as given; only the heading is trimmed.
  EXPECT_EQ(library->term(), " Quays\n");
  // Four labels in a fixed order: heading, entry with its word class, sense number, definition.
  // The frame checks below rely on these positions, 0 to 3.
  EXPECT_EQ(textsOf(library),
            (std::vector<std::string>{"Quays", "quay  noun", "1", "wharf usually built parallel to the shoreline"}));

  // Entries top down, each sense's number beside its definition, all inside the screen's width.
  std::vector<Ref<UILabel>> labels = labelsOf(library);
  const double width = library->topViewController()->view()->bounds().size.width;
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_GT(labels[i]->frame().size.height, 0) << labels[i]->text();
    EXPECT_LE(CGRectGetMaxX(labels[i]->frame()), width) << labels[i]->text();
  }
  EXPECT_LT(CGRectGetMaxY(labels[0]->frame()), labels[1]->frame().origin.y);
  EXPECT_EQ(labels[2]->frame().origin.y, labels[3]->frame().origin.y);
  // The number may reach at most one point into the definition's column.
  EXPECT_LT(CGRectGetMaxX(labels[2]->frame()), labels[3]->frame().origin.x + 1);

  const Ref<UIBarButtonItem> done = library->topViewController()->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(done);
  // Goes through the bar button's action, as a tap would, so the wiring of the button is tested
  // too.
  done->sendAction();
  settleOnClock(clock.clock());
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ReferenceLibraryTest, ManySensesScrollAndTheirNumbersStartAgainForEachEntry) {
  Ref<UIReferenceLibraryViewController> library = present("run");
  ASSERT_GT(library->definitions().size(), 50u);
  const std::vector<std::string> texts = textsOf(library);
  // A numbering that ran on through both entries would give a single "1".
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "1"), 2);  // the noun's and the verb's
  EXPECT_NE(std::find(texts.begin(), texts.end(), "run  noun"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "run  verb"), texts.end());
  auto scroll = std::dynamic_pointer_cast<UIScrollView>(library->topViewController()->view());
  ASSERT_TRUE(scroll);
  // Over three screens of content, so the senses cannot be read without scrolling. The next check
  // makes sure that the last label can be reached.
  EXPECT_GT(scroll->contentSize().height, 3 * scroll->bounds().size.height);
  EXPECT_GE(scroll->contentSize().height, CGRectGetMaxY(labelsOf(library).back()->frame()));
}

TEST_F(ReferenceLibraryTest, AnUnknownOrHostileTermSaysNoDefinitionsFound) {
  // 1 << 20 is 1,048,576 characters. The screen has to cut this down before layout shows it: 120
  // characters and an ellipsis remain.
  const std::string huge(1 << 20, 'q');
  struct Case {
    std::string term;
    std::string heading;
  } cases[] = {
      {"xyzzyqq", "xyzzyqq"},
      {"the quay was", "the quay was"},
      {"quay\x01;rm -rf /", "quay ;rm -rf /"},  // a control character shows as a blank
      {"../../etc/passwd", "../../etc/passwd"},
      {huge, std::string(120, 'q') + "\u2026"},  // the heading shows the term's start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Ref<UIReferenceLibraryViewController> library = present(c.term);
    EXPECT_TRUE(library->definitions().empty());
    // Exactly two labels, so no entry or number is left standing beside the message.
    EXPECT_EQ(textsOf(library), (std::vector<std::string>{c.heading, "No definitions found"}));
    library->done();
    settleOnClock(clock.clock());
    // An assertion that stops the test, because the next case presents from the same root and
    // needs it free.
    ASSERT_EQ(root->presentedViewController(), nullptr);
  }
}

TEST_F(ReferenceLibraryTest, OnATabletItIsAFormSheetAndOnAPhoneTheWholeScreen) {
  for (const char* profile : {"iphone-4.7", "ipad"}) {
    SCOPED_TRACE(profile);
    // Lasts for one pass of the loop. The controller is made and asked for its style inside that
    // scope, without being presented.
    ScopedDeviceProfile device(profile);
    Ref<UIReferenceLibraryViewController> library = UIReferenceLibraryViewController::initWithTerm("quay");
    EXPECT_EQ(library->effectivePresentationStyle(),
              std::string(profile) == "ipad" ? UIModalPresentationFormSheet : UIModalPresentationFullScreen);
  }
}

}  // namespace
