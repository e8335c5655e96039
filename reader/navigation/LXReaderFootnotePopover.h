#pragma once

#include <cstdint>

#include "reader/navigation/LXReaderImageTextOrFootnoteTextView.h"
#include "reader/navigation/LXReaderPopover.h"

class LXReaderContext;

// The popover of a tapped footnote marker: the footnote typeset by the open
// book's reader context, as wide as the screen less its margins (500 points
// at most on a tablet), at most half as high, scrolling when longer, in the
// book's light or dark colours. One shared instance.
class LXReaderFootnotePopover : public LXReaderPopover {
 public:
  static constexpr uint64_t kNone = ~uint64_t{0};

  static Ref<LXReaderFootnotePopover> sharedFootnotePopover();
  static Ref<LXReaderFootnotePopover> create();

  const Ref<LXReaderContext>& context() const { return context_; }
  void setContext(Ref<LXReaderContext> context) { context_ = std::move(context); }
  uint64_t footnoteID() const { return footnoteID_; }
  void setFootnoteID(uint64_t footnoteID) { footnoteID_ = footnoteID; }
  uint64_t chapterIndex() const { return chapterIndex_; }
  void setChapterIndex(uint64_t chapterIndex) { chapterIndex_ = chapterIndex; }

  LXReaderImageTextOrFootnoteTextView& textView() const;

  // Sizes and colours the popover for the current footnote, then presents it;
  // the scroll indicators flash after the fade-in when the text scrolls.
  void presentFromRect(CGRect rect, const Ref<UIView>& view, bool animated,
                       std::function<void()> completion = nullptr) override;
  std::string className() const override { return "LXReaderFootnotePopover"; }

 protected:
  LXReaderFootnotePopover();
  Ref<UIView> makeContentView() override;
  friend class LXReaderPopover;

 private:
  static void registerAppearanceDefaults();
  void configureTextView();

  Ref<LXReaderContext> context_;
  uint64_t footnoteID_ = kNone;
  uint64_t chapterIndex_ = kNone;
};
