/*
 * Copies the fields a subclass lists in codingFields to and from a dictionary, through pointers
 * into the object itself.
 */
#include "net/shared/HVKAutoCodingObject.h"

void HVKAutoCodingObject::encodeWithCoder(Value& archive) const {
  // An archive that is already a dictionary keeps its other entries; anything else is replaced.
  if (!archive.isDictionary()) archive = Value(Value::Dictionary{});
  Fields fields;
  // Listing takes field addresses only; nothing is changed through them here.
  const_cast<HVKAutoCodingObject*>(this)->codingFields(fields);
  for (const auto& [name, field] : fields.all())
    if (!field->isNull()) archive.set(name, *field);
}

void HVKAutoCodingObject::initWithCoder(const Value& archive) {
  if (!archive.isDictionary()) return;
  Fields fields;
  codingFields(fields);
  for (const auto& [name, field] : fields.all())
    if (const Value* value = archive.find(name); value && !value->isNull()) *field = *value;
}
