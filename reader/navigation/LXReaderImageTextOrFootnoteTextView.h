#pragma once

#include "reader/navigation/LXReaderImageTextOrFootnoteLabel.h"
#include "vxkit/VXTextView.h"

// A small scrolling view of one typeset footnote or image legend, whose engine
// comes from the owner's creation handler. Setting its frame always lays it
// out afresh, even to the same rectangle.
class LXReaderImageTextOrFootnoteTextView : public VXTextView {
 public:
  static Ref<LXReaderImageTextOrFootnoteTextView> create(CGRect frame = CGRectZero);
  explicit LXReaderImageTextOrFootnoteTextView(CGRect frame);

  LXReaderImageTextOrFootnoteLabel& footnoteLabel() const;
  const LXReaderLayoutEngineCreationHandler& layoutEngineCreationHandler() const;
  void setLayoutEngineCreationHandler(LXReaderLayoutEngineCreationHandler handler);

  void setFrame(CGRect frame) override;
  // The label measured at the full width (a zero width: the frame's, else the
  // screen's), the content insets around it, the height capped by the given
  // one (zero: no cap).
  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  std::string className() const override { return "LXReaderImageTextOrFootnoteTextView"; }
};
