#pragma once

#include <string>

#include "tools/qor/Command.h"

// The page settings a layout is made with (--width, --height in points,
// --scale a whole number of pixels per point), shared by the commands that
// make a layout file and those that read it.
struct QorLayoutSettings {
  double width = 400;
  double height = 600;
  double scale = 1;
};

// Reads a numeric option into `value` when given; false when it is not a
// number in [low, high] (the value is then left alone).
bool qorReadNumberOption(const QorArguments& args, const char* option, double low, double high, double* value);

// Reads the three options from the arguments; "" on success, else the message.
std::string qorReadLayoutSettings(const QorArguments& args, QorLayoutSettings* settings);

// The layout file's identifier: a layout is only valid for the sheet and the
// settings it was made with, so they name it and another sheet or size never
// meets the file. Made of [A-Za-z0-9._-] only.
std::string qorLayoutIdentifier(const std::string& sheet_path, const QorLayoutSettings& settings);
