// `qor notes`: the signed-in user's bookmarks, underlines and annotations of an
// installed works, read and changed through the stores the reader uses.
// Locations are the server's: package id, paragraph (block) id, character offset.
#include <cstdio>
#include <string>
#include <vector>

#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"
#include "tools/qor/WorksText.h"

namespace notes_command {
namespace {

constexpr const char* kName = "notes";
// Rows asked for at a time; a page with fewer than this ends the loops in list.
constexpr uint64_t kPageSize = 500;

// One end of a passage. Places are not put in order by paragraph id: checkLocation looks up the
// paragraphs' indexes for that.
struct Place {
  int64_t paragraphID = 0;
  int64_t offset = 0;
};

// The defaults make a works id alone a complete request, to list.
struct Request {
  uint64_t worksID = 0;
  std::string action = "list";
  int64_t packageID = 0;
  Place start, end;
  std::string text;
};

// How many numbers follow each action's name.
size_t numbersOf(const std::string& action) {
  // The count also tells parse whether a second place follows: 3 is a package and one place, 5 a
  // package and two. For list it is 0, and parse then stops after the action.
  if (action == "bookmark" || action == "unbookmark") return 3;
  if (action == "underline" || action == "erase" || action == "note" || action == "unnote") return 5;
  return 0;
}

// Fills the request from arguments the usage took: a works id, an action of
// its own count of ids and offsets, and a note's text.
void parse(const QorArguments& args, Request& request) {
  // Dereferenced without a test, here and in the loop below: parse relies on the arguments having
  // matched the usage text given at registration.
  request.worksID = *unsignedArgument(args[0]);
  if (args.size() > 1) request.action = args[1];
  const size_t numbers = numbersOf(request.action);
  if (numbers == 0) return;
  std::vector<int64_t> values;
  for (size_t i = 0; i < numbers; ++i) values.push_back(static_cast<int64_t>(*unsignedArgument(args[2 + i])));
  request.packageID = values[0];
  request.start = {values[1], values[2]};
  // With one place the end repeats the start, so checkLocation needs no case of its own for
  // bookmarks.
  request.end = numbers == 5 ? Place{values[3], values[4]} : request.start;
  // The works id, the action and five numbers fill arguments 0 to 6, which leaves the text at 7.
  if (request.action == "note") request.text = args[7];
}

// "" when the request's package and places are in the works, else the message.
std::string checkLocation(LXWorksContext& works, const Request& request) {
  // The package is checked first, because the places are then looked up inside it.
  if (std::string failure = packageRefusal(works, request.worksID, request.packageID); !failure.empty()) return failure;
  for (const Place* place : {&request.start, &request.end})
    if (std::string failure = placeRefusal(works, request.packageID, place->paragraphID, place->offset); !failure.empty())
      return failure;
  const int64_t first = works.indexWithParagraphID(request.start.paragraphID, request.packageID);
  const int64_t last = works.indexWithParagraphID(request.end.paragraphID, request.packageID);
  // Paragraphs are compared by index, and offsets only within the same paragraph. Index 4 offset
  // 10 to index 4 offset 7 is refused, but to index 5 offset 0 is fine. Equal places pass, as a
  // bookmark needs.
  if (last < first || (last == first && request.end.offset < request.start.offset))
    return "the passage ends before it starts";
  return {};
}

// Keeps a row's text on one printed line. Each break character becomes a space, so a carriage
// return with a line feed leaves two.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// The same five numbers in the same order as the arguments, so a listed passage can be given back
// to erase or unnote.
std::string passage(const LXAnnotation& row) {
  return std::to_string(row.packageID()) + " " + std::to_string(row.paragraphIDOfStartPoint()) + " " +
         std::to_string(row.paragraphOffsetOfStartPoint()) + " " + std::to_string(row.paragraphIDOfEndPoint()) + " " +
         std::to_string(row.paragraphOffsetOfEndPoint());
}

void list(LXLocalBookmarkManager& bookmarks, LXLocalAnnotationManager& annotations) {
  // With 1200 bookmarks the pages hold 500, 500 and 200 rows, and the short one ends the loop.
  // With exactly 500 a second, empty page does.
  for (uint64_t offset = 0;; offset += kPageSize) {
    LXLocalBookmarkManager::Bookmarks page = bookmarks.bookmarksWithOffset(offset, kPageSize);
    for (const auto& row : page)
      std::printf("bookmark %lld %lld %lld: %s\n", static_cast<long long>(row->packageID()),
                  static_cast<long long>(row->paragraphID()), static_cast<long long>(row->paragraphOffset()),
                  oneLine(row->content()).c_str());
    if (page.size() < kPageSize) break;
  }
  // The two types are queried apart, each paged from offset 0, so all underlines are printed
  // before the first note.
  for (int64_t type : {LXAnnotationTypeUnderline, LXAnnotationTypeAnnotation}) {
    for (uint64_t offset = 0;; offset += kPageSize) {
      LXLocalAnnotationManager::Annotations page = annotations.annotationsWithType(type, offset, kPageSize);
      for (const auto& row : page) {
        // An underline takes one line. A note takes two: the passage with its text, then the note
        // itself, indented.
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
  // Both managers are given the works before the first read or write, listing included.
  bookmarks->addDataSource(source);
  annotations->addDataSource(source);
  if (action == "list") {
    list(*bookmarks, *annotations);
    return 0;
  }
  // Stands after list, which has no package or places to check; the changes below rely on it
  // having passed.
  if (std::string failure = checkLocation(works, request); !failure.empty()) return qorFailure(kName, failure);
  const int64_t package = request.packageID;
  const Place& start = request.start;
  const Place& end = request.end;
  if (action == "bookmark") {
    Ref<LXBookmark> row = bookmarks->createBookmarkWithPackageID(package, start.paragraphID, start.offset);
    // A row alone is not enough: it may come back without having been stored, and that is reported
    // as a failure too.
    if (!row || !row->isStored())
      return qorFailure(kName, withStorageCause("the bookmark could not be saved", LXAppContext::sharedContext()));
    std::printf("bookmark %lld %lld %lld\n", static_cast<long long>(package), static_cast<long long>(start.paragraphID),
                static_cast<long long>(start.offset));
    return 0;
  }
  if (action == "unbookmark") {
    Ref<LXBookmark> row = bookmarks->fetchBookmarkWithPackageID(package, start.paragraphID, start.offset);
    // A fetched row can be one already marked deleted, which counts as no bookmark.
    if (!row || row->isDeleted()) return qorFailure(kName, "no bookmark there");
    bookmarks->deleteBookmarkWithPackageID(package, start.paragraphID, start.offset);
    std::printf("removed the bookmark\n");
    return 0;
  }
  // The searches take positions as package and paragraph indexes, while the calls that create and
  // delete take ids, so both forms are used below.
  const LXLocalSearchRange range{works.indexWithPackageID(package), works.indexWithParagraphID(start.paragraphID, package),
                                 start.offset, works.indexWithParagraphID(end.paragraphID, package), end.offset};
  if (action == "erase") {
    // The deletion reports nothing back here, so the search beforehand decides whether there is
    // anything to erase.
    if (!annotations->underlinesWithSearchRange(range)) return qorFailure(kName, "nothing was underlined there");
    annotations->deleteUnderlineWithPackageID(package, start.paragraphID, start.offset, end.paragraphID, end.offset);
    std::printf("erased the underlining\n");
    return 0;
  }
  if (action == "unnote") {
    // Only the note of exactly this passage: a note is one thing, not a span to cut.
    Ref<LXAnnotation> found;
    // A search without a result becomes an empty list. The search goes by range, so both ends of
    // each note found are compared with the request's; should several match, the last is taken.
    for (const auto& row : annotations->notesWithSearchRange(range).value_or(LXLocalAnnotationManager::Annotations{}))
      if (row->paragraphIDOfStartPoint() == start.paragraphID &&
          row->paragraphOffsetOfStartPoint() == start.offset && row->paragraphIDOfEndPoint() == end.paragraphID &&
          row->paragraphOffsetOfEndPoint() == end.offset)
        found = row;
    if (!found) return qorFailure(kName, "no note of that passage");
    // Deleted by its own identifier, so other notes in the range stay.
    annotations->deleteAnnotationWithUUID(found->UUID());
    std::printf("removed the note\n");
    return 0;
  }
  // Only underline and note come this far. Whatever is not underline is saved as a note, so a new
  // action needs its own branch above.
  Ref<LXAnnotation> row =
      action == "underline"
          ? annotations->createUnderlineWithPackageID(package, start.paragraphID, start.offset, end.paragraphID, end.offset)
          : annotations->createNoteWithPackageID(package, start.paragraphID, start.offset, end.paragraphID, end.offset,
                                                 request.text, 0);
  if (!row) return qorFailure(kName, withStorageCause("the " + action + " could not be saved", LXAppContext::sharedContext()));
  // Printed from the row that was returned, not from the request, so it shows the passage as the
  // row holds it.
  std::printf("%s %s\n", action.c_str(), passage(*row).c_str());
  return 0;
}

int run(const QorArguments& args) {
  Request request;
  parse(args, request);
  // Refused before the user's data is opened.
  if (request.action == "note" && request.text.empty()) return qorMisuse(kName, "the note's text is empty");

  // Declared before the works context, so it is destroyed after it. Without a shelf nobody is
  // signed in, and the command stops there.
  QorUserRuntime runtime;
  if (!runtime.shelf()) return qorFailure(kName, notSignedIn(runtime.context()));
  std::string failure;
  // The reason is written to failure when no context is returned.
  Ref<LXWorksContext> context = installedWorksText(runtime, request.worksID, failure);
  if (!context) return qorFailure(kName, failure);
  return act(request, *context);
}

// The numbers listed after each action must agree with numbersOf, and TEXT with the index read in
// parse: a new action changes the usage text and the code together.
QorCommandRegistration registration(
    {"notes",
     "WORKS_ID [list | bookmark|unbookmark PKG PARA OFF | underline|erase|unnote PKG P1 O1 P2 O2 | note PKG P1 O1 P2 O2 TEXT]",
     "Show or change the signed-in user's bookmarks, underlines and notes of an installed works", run, "", ""});

}  // namespace
}  // namespace notes_command
