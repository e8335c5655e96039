/*
 * Splits and joins paths purely as text, without looking at the file system. Each function first
 * trims trailing slashes through the shared helper, so "/tmp/" and "/tmp" give the same answer,
 * and the extension functions build on the last component.
 */
#include "platform/foundation/NSPathUtilities.h"

// Stopping at one character keeps the root: "///" becomes "/", and an empty path stays empty.
std::string stringByTrimmingTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string lastPathComponent(std::string_view path) {
  std::string trimmed = stringByTrimmingTrailingSlashes(path);
  if (trimmed == "/") return trimmed;
  auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string stringByDeletingLastPathComponent(std::string_view path) {
  std::string trimmed = stringByTrimmingTrailingSlashes(path);
  auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  // Trims again for doubled separators: "a//b" is cut to "a/" and then to "a".
  return stringByTrimmingTrailingSlashes(std::string_view(trimmed).substr(0, slash));
}

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
  while (component.starts_with('/')) component.remove_prefix(1);
  if (path.empty()) return std::string(component);
  std::string joined = stringByTrimmingTrailingSlashes(path);
  // Only the root still ends in a slash after trimming, so "/" and "a" give "/a", not "//a".
  if (joined.back() != '/') joined.push_back('/');
  return joined + std::string(component);
}

std::string pathExtension(std::string_view path) {
  std::string name = lastPathComponent(path);
  auto dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension. "a.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string stringByDeletingPathExtension(std::string_view path) {
  std::string trimmed = stringByTrimmingTrailingSlashes(path);
  std::string extension = pathExtension(trimmed);
  if (extension.empty()) return trimmed;
  // The extra 1 is the dot: "/tmp/scratch.tiff" has 17 characters, and 17 - 4 - 1 leaves the 12 of
  // "/tmp/scratch".
  return trimmed.substr(0, trimmed.size() - extension.size() - 1);
}
