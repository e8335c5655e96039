#pragma once

#include "platform/foundation/NSObject.h"

// The value of VXTextDecorationAttributeName: which lines a run carries.
class VXTextDecoration : public NSObject {
 public:
  VXTextDecoration() = default;
  static Ref<VXTextDecoration> textDecoration() { return std::make_shared<VXTextDecoration>(); }

  bool hasUnderline() const { return underline_; }
  bool hasOverline() const { return overline_; }
  bool hasLineThrough() const { return lineThrough_; }
  void setUnderline(bool value) { underline_ = value; }
  void setOverline(bool value) { overline_ = value; }
  void setLineThrough(bool value) { lineThrough_ = value; }

  Ref<VXTextDecoration> copy() const;
  // Archives the three flags as booleans under "underline", "overline" and "lineThrough".
  void encodeWithCoder(Value& archive) const;
  static Ref<VXTextDecoration> initWithCoder(const Value& archive);

 private:
  bool underline_ = false;
  bool overline_ = false;
  bool lineThrough_ = false;
};
