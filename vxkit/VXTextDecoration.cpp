#include "vxkit/VXTextDecoration.h"

namespace {

bool decodedBool(const Value& archive, const char* key) {
  const Value* value = archive.find(key);
  return value && (value->isBool() || value->isNumber()) && value->asBool();
}

}  // namespace

Ref<VXTextDecoration> VXTextDecoration::copy() const {
  auto decoration = std::make_shared<VXTextDecoration>();
  decoration->underline_ = underline_;
  decoration->overline_ = overline_;
  decoration->lineThrough_ = lineThrough_;
  return decoration;
}

void VXTextDecoration::encodeWithCoder(Value& archive) const {
  if (!archive.isDictionary()) archive = Value::dictionary({});
  archive.set("underline", underline_);
  archive.set("overline", overline_);
  archive.set("lineThrough", lineThrough_);
}

Ref<VXTextDecoration> VXTextDecoration::initWithCoder(const Value& archive) {
  auto decoration = std::make_shared<VXTextDecoration>();
  decoration->underline_ = decodedBool(archive, "underline");
  decoration->overline_ = decodedBool(archive, "overline");
  decoration->lineThrough_ = decodedBool(archive, "lineThrough");
  return decoration;
}
