// `qor notes`: the signed-in user's bookmarks, underlines and annotations of an
// installed works, read and changed through the stores the reader uses.
// Locations are the server's: package id, paragraph (block) id, character offset.
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

namespace notes_command {
namespace {

constexpr const char* kName = "notes";
constexpr uint64_t kPageSize = 500;

struct Place {
  int64_t paragraphID = 0;
  int64_t offset = 0;
};

struct Request {
  uint64_t worksID = 0;
  std::string action = "list";
  int64_t packageID = 0;
  Place start, end;
  std::string text;
};

// How many numbers follow each action's name.
size_t numbersOf(const std::string& action) {
  if (action == "bookmark" || action == "unbookmark") return 3;
  if (action == "underline" || action == "erase" || action == "note" || action == "unnote") return 5;
  return 0;
}

std::optional<int64_t> idOrOffset(const std::string& text, bool isOffset) {
  std::optional<uint64_t> value = unsignedArgument(text);
  if (!value || *value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) || (!isOffset && *value == 0))
    return std::nullopt;
  return static_cast<int64_t>(*value);
}

// "" when the arguments make a request, else the message.
std::string parse(const QorArguments& args, Request& request) {
  if (args.empty()) return "give a works id";
  std::optional<uint64_t> worksID = unsignedArgument(args[0]);
  if (!worksID || *worksID == 0) return "'" + args[0] + "' is not a works id (a whole number from 1)";
  request.worksID = *worksID;
  if (args.size() > 1) request.action = args[1];
  const std::string& action = request.action;
  if (action != "list" && numbersOf(action) == 0)
    return "unknown action '" + action + "' (list, bookmark, unbookmark, underline, erase, note, unnote)";
  const size_t numbers = numbersOf(action);
  const size_t wanted = 2 + numbers + (action == "note" ? 1 : 0);
  if (action == "list" ? args.size() > 2 : args.size() != wanted) {
    static const char* const kShapes[] = {"", "", "", "PKG PARA OFF", "", "PKG P1 O1 P2 O2"};
    return action + " takes " + (action == "list" ? std::string("no arguments") : kShapes[numbers]) +
           (action == "note" ? " TEXT" : "");
  }
  std::vector<int64_t> values;
  for (size_t i = 0; i < numbers; ++i) {
    // Package and paragraphs are ids (from 1); offsets count from 0.
    const bool isOffset = numbers == 3 ? i == 2 : i == 2 || i == 4;
    std::optional<int64_t> value = idOrOffset(args[2 + i], isOffset);
    if (!value)
      return "'" + args[2 + i] + "' is not " + (isOffset ? "an offset (a whole number)" : "an id (a whole number from 1)");
    values.push_back(*value);
  }
  if (numbers == 0) return {};
  request.packageID = values[0];
  request.start = {values[1], values[2]};
  request.end = numbers == 5 ? Place{values[3], values[4]} : request.start;
  if (action == "note") {
    request.text = args[7];
    if (request.text.empty()) return "give the note's text";
  }
  return {};
}

// "" when the place lies in the package's text, else the message.
std::string checkPlace(LXWorksContext& works, int64_t packageID, int64_t chapter, const Place& place) {
  const std::string name = "paragraph " + std::to_string(place.paragraphID);
  if (works.indexWithParagraphID(place.paragraphID, packageID) < 0)
    return name + " is not in package " + std::to_string(packageID);
  NSRange range = works.locationRangeWithBlockID(static_cast<uint64_t>(place.paragraphID), static_cast<uint64_t>(chapter));
  const uint64_t length = range.location == NSNotFound ? 0 : range.length;
  if (static_cast<uint64_t>(place.offset) >= std::max<uint64_t>(length, 1))
    return "offset " + std::to_string(place.offset) + " is past the end of " + name + " (" + std::to_string(length) +
           " characters)";
  return {};
}

// "" when the request's package and places are in the works, else the message.
std::string checkLocation(LXWorksContext& works, const Request& request) {
  const int64_t chapter = works.indexWithPackageID(request.packageID);
  if (chapter < 0)
    return "package " + std::to_string(request.packageID) + " is not in works " + std::to_string(request.worksID);
  for (const Place* place : {&request.start, &request.end})
    if (std::string failure = checkPlace(works, request.packageID, chapter, *place); !failure.empty()) return failure;
  const int64_t first = works.indexWithParagraphID(request.start.paragraphID, request.packageID);
  const int64_t last = works.indexWithParagraphID(request.end.paragraphID, request.packageID);
  if (last < first || (last == first && request.end.offset < request.start.offset))
    return "the passage ends before it starts";
  return {};
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string passage(const LXAnnotation& row) {
  return std::to_string(row.packageID()) + " " + std::to_string(row.paragraphIDOfStartPoint()) + " " +
         std::to_string(row.paragraphOffsetOfStartPoint()) + " " + std::to_string(row.paragraphIDOfEndPoint()) + " " +
         std::to_string(row.paragraphOffsetOfEndPoint());
}

void list(LXLocalBookmarkManager& bookmarks, LXLocalAnnotationManager& annotations) {
  for (uint64_t offset = 0;; offset += kPageSize) {
    LXLocalBookmarkManager::Bookmarks page = bookmarks.bookmarksWithOffset(offset, kPageSize);
    for (const auto& row : page)
      std::printf("bookmark %lld %lld %lld: %s\n", static_cast<long long>(row->packageID()),
                  static_cast<long long>(row->paragraphID()), static_cast<long long>(row->paragraphOffset()),
                  oneLine(row->content()).c_str());
    if (page.size() < kPageSize) break;
  }
  for (int64_t type : {LXAnnotationTypeUnderline, LXAnnotationTypeAnnotation}) {
    for (uint64_t offset = 0;; offset += kPageSize) {
      LXLocalAnnotationManager::Annotations page = annotations.annotationsWithType(type, offset, kPageSize);
      for (const auto& row : page) {
        if (type == LXAnnotationTypeUnderline)
          std::printf("underline %s: %s\n", passage(*row).c_str(), oneLine(row->content()).c_str());
        else
          std::printf("note %s: %s\n  %s\n", passage(*row).c_str(), oneLine(row->content()).c_str(),
                      oneLine(row->note().value_or("")).c_str());
      }
      if (page.size() < kPageSize) break;
    }
  }
}

int act(const Request& request, LXWorksContext& works) {
  const std::string& action = request.action;
  Ref<LXLocalBookmarkManager> bookmarks = LXLocalBookmarkManager::managerWithWorksID(request.worksID);
  Ref<LXLocalAnnotationManager> annotations = LXLocalAnnotationManager::managerWithWorksID(request.worksID);
  Ref<LXWorksContext> source = works.selfAs<LXWorksContext>();
  bookmarks->addDataSource(source);
  annotations->addDataSource(source);
  if (action == "list") {
    list(*bookmarks, *annotations);
    return 0;
  }
  if (std::string failure = checkLocation(works, request); !failure.empty()) return qorFailure(kName, failure);
  const int64_t package = request.packageID;
  const Place& start = request.start;
  const Place& end = request.end;
  if (action == "bookmark") {
    Ref<LXBookmark> row = bookmarks->createBookmarkWithPackageID(package, start.paragraphID, start.offset);
    if (!row || !row->isStored())
      return qorFailure(kName, withStorageCause("the bookmark could not be saved", LXAppContext::sharedContext()));
    std::printf("bookmark %lld %lld %lld\n", static_cast<long long>(package), static_cast<long long>(start.paragraphID),
                static_cast<long long>(start.offset));
    return 0;
  }
  if (action == "unbookmark") {
    Ref<LXBookmark> row = bookmarks->fetchBookmarkWithPackageID(package, start.paragraphID, start.offset);
    if (!row || row->isDeleted()) return qorFailure(kName, "no bookmark there");
    bookmarks->deleteBookmarkWithPackageID(package, start.paragraphID, start.offset);
    std::printf("removed the bookmark\n");
    return 0;
  }
  const LXLocalSearchRange range{works.indexWithPackageID(package), works.indexWithParagraphID(start.paragraphID, package),
                                 start.offset, works.indexWithParagraphID(end.paragraphID, package), end.offset};
  if (action == "erase") {
    if (!annotations->underlinesWithSearchRange(range)) return qorFailure(kName, "nothing was underlined there");
    annotations->deleteUnderlineWithPackageID(package, start.paragraphID, start.offset, end.paragraphID, end.offset);
    std::printf("erased the underlining\n");
    return 0;
  }
  if (action == "unnote") {
    // Only the note of exactly this passage: a note is one thing, not a span to cut.
    Ref<LXAnnotation> found;
    for (const auto& row : annotations->notesWithSearchRange(range).value_or(LXLocalAnnotationManager::Annotations{}))
      if (row->paragraphIDOfStartPoint() == start.paragraphID &&
          row->paragraphOffsetOfStartPoint() == start.offset && row->paragraphIDOfEndPoint() == end.paragraphID &&
          row->paragraphOffsetOfEndPoint() == end.offset)
        found = row;
    if (!found) return qorFailure(kName, "no note of that passage");
    annotations->deleteAnnotationWithUUID(found->UUID());
    std::printf("removed the note\n");
    return 0;
  }
  Ref<LXAnnotation> row =
      action == "underline"
          ? annotations->createUnderlineWithPackageID(package, start.paragraphID, start.offset, end.paragraphID, end.offset)
          : annotations->createNoteWithPackageID(package, start.paragraphID, start.offset, end.paragraphID, end.offset,
                                                 request.text, 0);
  if (!row) return qorFailure(kName, withStorageCause("the " + action + " could not be saved", LXAppContext::sharedContext()));
  std::printf("%s %s\n", action.c_str(), passage(*row).c_str());
  return 0;
}

int run(const QorArguments& args) {
  Request request;
  if (std::string failure = parse(args, request); !failure.empty()) return qorFailure(kName, failure);

  QorUserRuntime runtime;
  if (!runtime.shelf()) return qorFailure(kName, notSignedIn(runtime.context(), "not signed in: sign in with `qor login`"));
  const std::string works = "works " + std::to_string(request.worksID);
  if (!(LXWorks::worksWithID(request.worksID)->status() & LXWorksStatusInstalled))
    return qorFailure(kName, works + " is not installed");
  // The shelf's context while the works is on it; the reader makes its own otherwise.
  Ref<LXLocalWorksContext> held = runtime.shelf()->worksContextWithWorksID(request.worksID);
  if (!held) held = LXWorksContextProvider::makeContext(request.worksID);
  auto context = std::dynamic_pointer_cast<LXWorksContext>(held);
  // The stores' questions read the chapter caches, which the reader builds on opening.
  Ref<LXExtendedReaderContext> reader = context ? context->readerContext() : nullptr;
  if (!reader || !LXReaderContext::buildCacheForPublication(reader->publication()))
    return qorFailure(kName, works + " cannot be read");
  return act(request, *context);
}

QorCommandRegistration registration(
    {"notes",
     "WORKS_ID [list | bookmark|unbookmark PKG PARA OFF | underline|erase|unnote PKG P1 O1 P2 O2 | note PKG P1 O1 P2 O2 TEXT]",
     "Show or change the signed-in user's bookmarks, underlines and notes of an installed works", run, "", ""});

}  // namespace
}  // namespace notes_command
