#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/base/SmallBuffer.h"
#include "engine/model/CharacterRange.h"

namespace veltrix::utility {
class TemporaryFileBuffer;
}

namespace veltrix::model {

// The whole text of an entity being built, in UTF-16 units of the machine's
// byte order.
class EntityTextStorage {
 public:
  struct Contents {
    const char16_t* units = nullptr;
    uint64_t length = 0;
  };

  EntityTextStorage() = default;
  EntityTextStorage(const EntityTextStorage&) = delete;
  EntityTextStorage& operator=(const EntityTextStorage&) = delete;
  virtual ~EntityTextStorage() = default;

  // Appends the units and returns where they landed; 0 units change nothing
  // and give (current length, 0).
  virtual CharacterRange append(const char16_t* units, uint64_t count) = 0;
  virtual Contents contents() const = 0;
  // Makes room for a text of `units` units in all, so that building a large
  // text does not copy it each time it grows. File-backed pages grow in place
  // and need none.
  virtual void reserve(uint64_t units) { (void)units; }
};

// Text on the heap, 32 units inside the object before the first allocation.
class InMemoryTextStorage final : public EntityTextStorage {
 public:
  CharacterRange append(const char16_t* units, uint64_t count) override;
  Contents contents() const override { return {units_.data(), units_.size()}; }
  void reserve(uint64_t units) override;
  size_t capacity() const { return units_.capacity(); }

 private:
  utility::SmallBuffer<char16_t, 32> units_;
};

// Text in file-backed pages, for large documents. Where the temporary file
// cannot grow (a full disk) the text moves to the heap and goes on there.
class TemporaryFileTextStorage final : public EntityTextStorage {
 public:
  TemporaryFileTextStorage();
  ~TemporaryFileTextStorage() override;
  CharacterRange append(const char16_t* units, uint64_t count) override;
  Contents contents() const override;

 private:
  std::unique_ptr<utility::TemporaryFileBuffer> buffer_;
  uint64_t length_ = 0;
  std::unique_ptr<InMemoryTextStorage> heap_;  // once the file could not grow
};

}  // namespace veltrix::model
