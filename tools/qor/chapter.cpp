#include <cstdio>

#include "reader/core/chapter/LXChapter.h"
#include "reader/core/chapter/LXReaderQorChapterPrettyPrinter.h"
#include "tools/qor/Command.h"

namespace {

int chapter(const QorArguments& args);

const QorCommand kChapter{"chapter", "dump PACKAGE",
                          "Print how a chapter package's content parses: blocks, image texts, footnotes, text runs",
                          chapter, "", "--gallery"};

int dump(const QorArguments& args) {
  Ref<LXChapter> record = LXChapter::initWithWorksID(0, 0);
  record->setPackagePath(args[1]);
  if (args.hasFlag("--gallery")) record->setChapterTypesettingStyle(1);
  std::optional<std::string> text = LXReaderQorChapterPrettyPrinter::stringWithChapter(record);
  if (!text) return qorFailure(kChapter.name, "cannot parse the chapter " + args[1]);
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

int chapter(const QorArguments& args) {
  if (args.size() == 2 && args[0] == "dump") return dump(args);
  return qorUsageError(kChapter);
}

QorCommandRegistration registration(kChapter);

}  // namespace
