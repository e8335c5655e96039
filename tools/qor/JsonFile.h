#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

// Deeper JSON than any description or style sheet needs is refused, so code
// that walks a document recursively stays within the stack.
inline constexpr size_t kQorMaximumJsonDepth = 512;

// Reads the JSON object in the file into `document`. On failure returns the
// message to report ("cannot read PATH", "PATH is not a JSON object", "PATH
// nests deeper than ..."); empty on success. The parse keeps its nesting on
// the heap, so no input can exhaust the stack.
std::string qorReadJsonObject(const std::string& path, rapidjson::Document& document);
