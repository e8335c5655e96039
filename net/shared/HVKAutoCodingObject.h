#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// An object that archives its fields by name. A subclass lists its object
// fields once, in codingFields (calling its base class's first); the archive is
// a dictionary holding each field under its name.
class HVKAutoCodingObject : public NSObject {
 public:
  class Fields {
   public:
    void add(std::string name, Value& field) { fields_.emplace_back(std::move(name), &field); }
    const std::vector<std::pair<std::string, Value*>>& all() const { return fields_; }

   private:
    std::vector<std::pair<std::string, Value*>> fields_;
  };

  // Every listed field under its name (a field holding null is left out).
  void encodeWithCoder(Value& archive) const;
  // Takes the archived value of every listed field; a field the archive lacks
  // keeps its initial value.
  void initWithCoder(const Value& archive);

 protected:
  virtual void codingFields(Fields&) {}
};

// A new T (default-constructed) decoded from the archive.
template <class T>
Ref<T> HVKAutoCodingDecode(const Value& archive) {
  auto object = std::make_shared<T>();
  object->initWithCoder(archive);
  return object;
}
