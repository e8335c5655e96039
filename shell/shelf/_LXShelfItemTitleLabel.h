#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIView.h"

// A shelf entry's title in at most two lines; a title that needs more ends
// its last drawn line with "…".
class _LXShelfItemTitleLabel : public UIView {
 public:
  static Ref<_LXShelfItemTitleLabel> create();
  _LXShelfItemTitleLabel();

  const std::optional<std::string>& text() const { return text_; }
  // A different text asks for layout.
  void setText(std::optional<std::string> text);
  // The middle of the first line's ascent, from the top; 0 without a line.
  double centerYOfFirstLine() const { return centerYOfFirstLine_; }

  // What drawRect draws: at most two lines, the last one the rest of the
  // title cut to the width with "…" when it does not fit.
  struct DrawnLines {
    std::vector<Ref<CTLine>> lines;
    std::vector<CGPoint> origins;  // baseline starts from the top left, y down
    bool truncated = false;
  };
  DrawnLines drawnLines() const;

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "_LXShelfItemTitleLabel"; }

 private:
  Ref<NSAttributedString> attributedString_;
  Ref<CTFrame> ctFrame_;
  std::optional<std::string> text_;
  double centerYOfFirstLine_ = 0;
};
