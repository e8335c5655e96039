#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <map>
#include <optional>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Value.h"
#include "reader/core/context/LXReaderContext.h"

// A works directory (a manifest and numbered chapter packages, such as the
// sample book) read as the reader reads an installed works.

// What the reader needs of the app bundle and cannot find, named ("the app
// bundle PATH is missing"); "" when all is there.
std::string missingReaderResources();

// The works id of the book: its manifest's "id", else one made from the
// book's path, so that two books never share cache directories.
uint64_t worksIDOfBook(const std::filesystem::path& book, const Value& manifest);
// The book as an installed works of the user: links to its manifest and
// packages, so the book itself is never written; the caches grow beside them.
// An error text, or "".
std::string installBook(const std::filesystem::path& book, const std::string& worksDirectory);
// Installs the book for the device's own user in APP_HOME and opens a reader
// context over it; nullptr with the reason in `failure`.
Ref<LXReaderContext> openReaderBook(const std::filesystem::path& book, std::string& failure);
// The bundled sample book opened by `openReaderBook`, its page counts built.
Ref<LXReaderContext> openCountedSampleBook(std::string& failure);
// Any book so opened and counted.
Ref<LXReaderContext> openCountedReaderBook(const std::filesystem::path& book, std::string& failure);
// Where the bundled sample book lies.
std::filesystem::path sampleBookPath();


// The reader's option words: "small", "medium", "large", "xlarge"; "light",
// "dark". False, leaving the type alone, for any other text.
bool parseSize(const std::string& text, LXReaderStyleContentStyleType& type);
bool parseTheme(const std::string& text, LXReaderStyleThemeStyleType& type);

// The options of the commands that read a book: --size, --theme and --device
// (the profile stays in force while the options live).
struct ReaderBookOptions {
  LXReaderStyleContentStyleType size = LXReaderStyleContentStyleTypeMedium;
  LXReaderStyleThemeStyleType theme = LXReaderStyleThemeStyleTypeLight;
  std::optional<ScopedDeviceProfile> profile;
};
// An error text for a word or profile it does not know, or "".
std::string readReaderBookOptions(const std::map<std::string, std::string>& options, ReaderBookOptions& out);
