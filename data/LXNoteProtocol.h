#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

// How the notes screen sees bookmarks and annotations alike.
class LXNoteProtocol {
 public:
  virtual ~LXNoteProtocol() = default;
  virtual const std::string& UUID() const = 0;
  virtual uint64_t worksID() const = 0;
  virtual int64_t packageID() const = 0;
  virtual Date updateTime() const = 0;
  virtual const std::string& content() const = 0;
  virtual const std::string& imageKey() const = 0;
  virtual float progress() const = 0;
  // Only annotations carry a note and a privacy.
  virtual std::optional<std::string> note() const { return std::nullopt; }
  virtual bool isPublicized() const { return false; }
};

// UUID texts change case only in their ASCII hexadecimal letters.
std::string lx_uppercaseUUID(std::string_view uuid);
std::string lx_lowercaseUUID(std::string_view uuid);
