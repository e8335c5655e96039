/*
 * Copies the three line flags and carries them through an archive, where encodeWithCoder and
 * initWithCoder have to use the same key names.
 */
#include "vxkit/VXTextDecoration.h"

#include "vxkit/VXCoding.h"

Ref<VXTextDecoration> VXTextDecoration::copy() const {
  auto decoration = std::make_shared<VXTextDecoration>();
  decoration->underline_ = underline_;
  decoration->overline_ = overline_;
  decoration->lineThrough_ = lineThrough_;
  return decoration;
}

void VXTextDecoration::encodeWithCoder(Value& archive) const {
  // A value that is not a dictionary is replaced by an empty one before the flags are stored, so
  // its former content is lost.
  if (!archive.isDictionary()) archive = Value::dictionary({});
  archive.set("underline", underline_);
  archive.set("overline", overline_);
  archive.set("lineThrough", lineThrough_);
}

Ref<VXTextDecoration> VXTextDecoration::initWithCoder(const Value& archive) {
  auto decoration = std::make_shared<VXTextDecoration>();
  decoration->underline_ = VXDecodeBool(archive, "underline");
  decoration->overline_ = VXDecodeBool(archive, "overline");
  decoration->lineThrough_ = VXDecodeBool(archive, "lineThrough");
  return decoration;
}
