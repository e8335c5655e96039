/*
 * Checks that a text layer redraws when its string or its size changes, but not when it only
 * moves, and that its string can be observed by key. The first test is one sequence: each step
 * displays the layer, which clears the pending flag, so the next needsDisplay check answers for
 * one change only.
 */
#include "ui/controls/LXReaderTextLayer.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

Ref<NSAttributedString> text(const char* s) {
  return NSAttributedString::create(s, {{NSFontAttributeName, Ref<NSObject>(UIFont::systemFontOfSize(20))},
                                        {NSForegroundColorAttributeName, Ref<NSObject>(UIColor::blackColor())}});
}

// Ink is any pixel whose top byte, the alpha, isn't zero, so black text counts although its colour
// channels are zero. An image with no pixels has none.
bool hasInk(const CGImage& image) {
  for (size_t y = 0; y < image.height(); ++y)
    for (size_t x = 0; x < image.width(); ++x)
      if (image.pixelAt(x, y) >> 24) return true;
  return false;
}

TEST(LXReaderTextLayerTest, StringOrBoundsChangesRedraw) {
  Ref<LXReaderTextLayer> layer = LXReaderTextLayer::layer();
  layer->setFrame(CGRectMake(0, 0, 100, 30));
  layer->displayIfNeeded();
  // No string: nothing drawn.
  ASSERT_TRUE(layer->contents() == nullptr || !hasInk(*layer->contents()));

  Ref<NSAttributedString> original = text("Chapter");
  layer->setAttributedString(original);
  EXPECT_NE(layer->attributedString(), original);  // a copy
  EXPECT_TRUE(layer->needsDisplay());
  layer->displayIfNeeded();
  ASSERT_TRUE(layer->contents());
  EXPECT_TRUE(hasInk(*layer->contents()));

  layer->setBounds(CGRectMake(0, 0, 120, 30));
  EXPECT_TRUE(layer->needsDisplay());
  layer->displayIfNeeded();
  // The layer has just been displayed and its size stays the same, so a move alone must leave the
  // drawing valid.
  layer->setPosition({200, 200});
  EXPECT_FALSE(layer->needsDisplay());

  // A null string is accepted and must erase the old text. After the redraw the layer may have no
  // contents at all or a fully transparent image.
  layer->setAttributedString(nullptr);
  EXPECT_TRUE(layer->needsDisplay());
  layer->displayIfNeeded();
  EXPECT_FALSE(layer->contents() && hasInk(*layer->contents()));
  // None of the changes above may leave an animation on the layer.
  EXPECT_TRUE(layer->animationKeys().empty());
}

TEST(LXReaderTextLayerTest, StringIsObservable) {
  Ref<LXReaderTextLayer> layer = LXReaderTextLayer::layer();
  struct Watcher : NSObject {
    int changes = 0;
    void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&, void*) override { ++changes; }
  };
  auto watcher = std::make_shared<Watcher>();
  layer->addObserver(watcher.get(), "attributedString", 0, nullptr);
  layer->setAttributedString(text("a"));
  EXPECT_EQ(watcher->changes, 1);
  EXPECT_EQ(layer->objectValueForKey("attributedString"), layer->attributedString());
  // The layer was given a raw pointer and outlives the watcher, so the registration must end here.
  layer->removeObserver(watcher.get(), "attributedString");
}

}  // namespace
