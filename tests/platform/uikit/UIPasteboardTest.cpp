/*
 * Checks that a pasteboard holds one kind of content at a time and that accepted writes raise its
 * change count. Writes are also read back through the getters of other kinds, which shows that the
 * old content is gone. Two tests build a board of their own, while the middle one writes to the
 * shared general board.
 */
#include "platform/uikit/UIPasteboard.h"

#include <gtest/gtest.h>

namespace {

TEST(UIPasteboardTest, OneKindAtATimeAndEveryChangeCounts) {
  UIPasteboard board;
  EXPECT_FALSE(board.hasStrings());
  EXPECT_EQ(board.string(), "");
  EXPECT_EQ(board.image(), nullptr);
  int64_t start = board.changeCount();

  board.setString("margin note");
  EXPECT_EQ(board.string(), "margin note");
  EXPECT_TRUE(board.hasStrings());
  EXPECT_FALSE(board.hasURLs());

  board.setURL("https://example.org/book/1");
  EXPECT_TRUE(board.hasURLs());
  EXPECT_EQ(board.URL(), "https://example.org/book/1");
  // A URL reads as text too, as a paste into a field shows it.
  EXPECT_EQ(board.string(), "https://example.org/book/1");

  Ref<CGImage> pixels = CGImage::create(1, 1, {0xff102030});
  // The null image is dropped, so two entries give one item.
  board.setImages({UIImage::imageWithCGImage(pixels), nullptr});
  EXPECT_TRUE(board.hasImages());
  EXPECT_FALSE(board.hasStrings());
  EXPECT_EQ(board.numberOfItems(), 1);

  board.setStrings({"a", "b"});
  EXPECT_EQ(board.strings(), (std::vector<std::string>{"a", "b"}));
  board.setStrings({"a", "b"});  // the same content still counts as a change
  // Five setter calls: string, URL, images, and strings twice.
  EXPECT_EQ(board.changeCount(), start + 5);
}

TEST(UIPasteboardTest, TheGeneralBoardIsShared) {
  UIPasteboard::generalPasteboard()->setString("shared");
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "shared");
  EXPECT_EQ(UIPasteboard::generalPasteboard().get(), UIPasteboard::generalPasteboard().get());
}

TEST(UIPasteboardTest, UTF8PlainTextIsTheBoardsStringAndOtherTypesAreRefused) {
  UIPasteboard board;
  // Gives setValue a URL to replace.
  board.setURL("https://example.org/");
  EXPECT_TRUE(board.setValue("“Quoted” 文字 👩‍👩‍👧", kUTTypeUTF8PlainText));
  EXPECT_EQ(board.string(), "“Quoted” 文字 👩‍👩‍👧");
  EXPECT_FALSE(board.hasURLs());
  // Read after the accepted write, so the refused one must leave it unchanged.
  const int64_t count = board.changeCount();
  EXPECT_FALSE(board.setValue("x", "public.png"));
  EXPECT_EQ(board.string(), "“Quoted” 文字 👩‍👩‍👧");
  EXPECT_EQ(board.changeCount(), count);
}

}  // namespace
