#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/base/Font.h"
#include "engine/model/VTStyleSheet.h"

// A style sheet read from a JSON file ({"last_resort": SETTINGS, "styles":
// {"name": SETTINGS, ...}}, see `qor style`), and the names its fonts were made with.
struct QorStyleSheet {
  QorStyleSheet() = default;
  QorStyleSheet(const QorStyleSheet&) = delete;
  QorStyleSheet& operator=(const QorStyleSheet&) = delete;
  ~QorStyleSheet();

  VTStyleSheet* sheet = nullptr;  // one reference, dropped with this
  std::map<const veltrix::font::Font*, std::string> font_names;
};

// Reads the sheet with its fonts made at the backing scale; "" on success, else the message.
std::string qorReadStyleSheet(const std::string& path, uint64_t scale, QorStyleSheet* out);
