/*
 * Turns the layout options into checked numbers, and a style sheet with those numbers into a name
 * for the layout.
 */
#include "tools/qor/LayoutSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "net/shared/HVKDigest.h"

bool qorReadNumberOption(const QorArguments& args, const char* option, double low, double high, double* value) {
  auto found = args.options.find(option);
  // A missing option is a success that leaves in value whatever the caller put there.
  if (found == args.options.end()) return true;
  char* end = nullptr;
  const double number = std::strtod(found->second.c_str(), &end);
  // "12pt" stops at the p and an empty text at its start, so both are refused. The negated range
  // test also turns away NaN, which fails every comparison.
  if (end == found->second.c_str() || *end != 0 || !(number >= low && number <= high)) return false;
  *value = number;
  return true;
}

std::string qorReadLayoutSettings(const QorArguments& args, QorLayoutSettings* settings) {
  if (!qorReadNumberOption(args, "--width", 16, 4096, &settings->width)) return "--width takes points from 16 to 4096";
  if (!qorReadNumberOption(args, "--height", 16, 8192, &settings->height)) return "--height takes points from 16 to 8192";
  if (!qorReadNumberOption(args, "--scale", 1, 4, &settings->scale)) return "--scale takes a number from 1 to 4";
  if (settings->scale != std::floor(settings->scale)) return "--scale takes a whole number (the fonts' scale)";
  return "";
}

std::string qorLayoutIdentifier(const std::string& sheet_path, const QorLayoutSettings& settings) {
  std::ifstream file(sheet_path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  char name[128];
  // With 400, 600 and 1 this gives "sheet-", the digest's first 16 characters, then "-400x600-1x".
  std::snprintf(name, sizeof name, "sheet-%.16s-%gx%g-%gx", hvk_sha256(contents.str()).c_str(), settings.width,
                settings.height, settings.scale);
  return name;
}
