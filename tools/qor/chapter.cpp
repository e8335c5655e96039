/*
 * Parses a chapter package and prints the result, or builds its cache in a given folder and lists
 * what was stored. `chapter` picks the mode from the first word and the word count. Both modes
 * describe the package by an LXChapter record that must be filled in before it goes to the printer
 * or the cache.
 */
#include <cstdio>

#include "platform/foundation/NSFileManager.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorChapterPrettyPrinter.h"
#include "tools/qor/Command.h"

namespace chapter_command {
namespace {

// Declared early because kChapter stores its address, while the functions below need kChapter for
// their messages.
int chapter(const QorArguments& args);

const QorCommand kChapter{"chapter", "dump PACKAGE | build PACKAGE CACHE_DIR",
                          "Print how a chapter package's content parses: blocks, image texts, footnotes, text "
                          "runs; or build its cache (made empty first) and list the cache's files and stamps",
                          chapter, "", "--gallery"};

int dump(const QorArguments& args) {
  // The ids are zero; the package is found by the path set next.
  Ref<LXChapter> record = LXChapter::initWithWorksID(0, 0);
  record->setPackagePath(args[1]);
  if (args.hasFlag("--gallery")) record->setChapterTypesettingStyle(1);
  std::optional<std::string> text = LXReaderQorChapterPrettyPrinter::stringWithChapter(record);
  if (!text) return qorFailure(kChapter.name, "cannot parse the chapter " + args[1]);
  // Written by length, so percent signs and zero bytes in the text come out unchanged.
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

int build(const QorArguments& args) {
  const std::string& directory = args[2];
  Ref<NSFileManager> files = NSFileManager::defaultManager();
  if (int status = qorMakeFolder(kChapter.name, directory)) return status;
  Ref<LXChapter> record = LXChapter::initWithWorksID(0, 0);
  record->setPackagePath(args[1]);
  record->setChapterCacheDirectory(directory);
  if (args.hasFlag("--gallery")) record->setChapterTypesettingStyle(1);
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(record);
  // The order matters: evicting first keeps files of an earlier build out of the listing, and a
  // failed eviction stops the build.
  if (!cache || !cache->evict() || !cache->build())
    return qorFailure(kChapter.name, "cannot build the cache of " + args[1]);
  // Built, but where the storage would not take it, held in memory: no cache is there to list.
  if (cache->isHeldInMemory()) {
    const std::string refusal = qorStorageRefusal({directory});
    return qorFailure(kChapter.name,
                      "cannot write " + directory + ": " + (refusal.empty() ? qorWriteCause(0) : refusal));
  }
  // The paths are relative to the folder, so it is put back in front for the directory test;
  // directories print with a trailing slash.
  for (const std::string& path : files->subpathsOfDirectoryAtPath(directory)) {
    bool isDirectory = false;
    files->fileExistsAtPath(directory + "/" + path, &isDirectory);
    std::printf("%s%s\n", path.c_str(), isDirectory ? "/" : "");
  }
  for (const char* name : {LXReaderQorChapterCacheHostArchInfoAttributeName,
                           LXReaderQorChapterCacheStyleVersionAttributeName, VXEntityVersionAttributeName}) {
    // The stamps are extended attributes of the cache folder itself, not of a file in it; one that
    // is absent prints "(none)".
    std::printf("%s = %s\n", name, VXEntity::extendedAttributeStringForKey(name, directory).value_or("(none)").c_str());
  }
  return 0;
}

int chapter(const QorArguments& args) {
  // The count includes the mode word, so "dump PACKAGE" is two.
  if (args.size() == 2 && args[0] == "dump") return dump(args);
  if (args.size() == 3 && args[0] == "build") return build(args);
  return qorUsageError(kChapter);
}

QorCommandRegistration registration(kChapter);

}  // namespace
}  // namespace chapter_command
