#pragma once

#include <functional>

#include "vxkit/VXLabel.h"

class VXLayoutEngine;

// Makes a not yet laid out engine for a constrained size, or nullptr.
using LXReaderLayoutEngineCreationHandler = std::function<Ref<VXLayoutEngine>(CGSize constrainedSize)>;

// A label that shows an engine handed to it by its owner (a footnote or an
// image legend typeset from the book) instead of typesetting a text of its own.
class LXReaderImageTextOrFootnoteLabel : public VXLabel {
 public:
  static Ref<LXReaderImageTextOrFootnoteLabel> create(CGRect frame = CGRectZero);
  explicit LXReaderImageTextOrFootnoteLabel(CGRect frame);

  const LXReaderLayoutEngineCreationHandler& layoutEngineCreationHandler() const { return handler_; }
  // Shows once the label drops its cached engine, when its text bounds change size.
  void setLayoutEngineCreationHandler(LXReaderLayoutEngineCreationHandler handler) { handler_ = std::move(handler); }

  // The handler's engine, unpaginated, laid out into exactly one page; nullptr
  // (with a warning when the handler was asked) otherwise.
  Ref<VXLayoutEngine> layoutEngineWithConstrainedSize(CGSize size) const override;
  std::string className() const override { return "LXReaderImageTextOrFootnoteLabel"; }

 private:
  LXReaderLayoutEngineCreationHandler handler_;
};
