#pragma once

#include <string>

#include "tests/support/TempDir.h"

// A tiny tmpfs mounted over a fresh directory, for running a disk out of space.
// Mounting needs root: where it is refused, mounted() is false and the test
// says so and skips.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& size = "256k");
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }
  // Writes a filler file until the file system has no byte left.
  void fill() const;
  // Removes the filler: the space is back.
  void drain() const;
  // Remounts the file system read-only, or read-write again; false when refused.
  bool setReadOnly(bool readOnly) const;

 private:
  TempDir dir_;
  std::string size_;
  bool mounted_ = false;
};
