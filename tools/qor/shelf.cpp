// `qor shelf`: the signed-in user's local shelf, read and changed as the app
// does, each run restoring the session and setting the user's runtime up.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"
#include "platform/dispatch/PumpMain.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

namespace shelf_command {
namespace {

constexpr const char* kName = "shelf";

// The array's order is the mapping: a state is used directly as an index, so 3 prints "paused". A
// value past the end, such as 5, prints "unknown" instead of reading outside the array.
const char* stateName(uint64_t state) {
  static const char* const kNames[] = {"downloaded", "pending", "downloading", "paused", "error"};
  return state < std::size(kNames) ? kNames[state] : "unknown";
}

void printItems(const LXLocalShelfManager::Items& items) {
  for (const auto& item : items)
    std::printf("%llu %s %s\n", static_cast<unsigned long long>(item->publicationID()), stateName(item->state()),
                item->title() ? item->title()->c_str() : "(untitled)");
}

// An installed works gives its item the title and search text the download
// would have written.
void describeInstalledWorks(LXLocalShelfManager& shelf, const LXLocalShelfManager::Items& items) {
  // Holds just the items whose title or text differs, so an add that changes nothing hands the
  // shelf an empty list.
  LXLocalShelfManager::Items changed;
  for (const auto& item : items) {
    Ref<LXWorks> works = LXWorks::worksWithID(item->publicationID());
    if (!(works->status() & LXWorksStatusInstalled)) continue;
    std::optional<std::string> title = works->title();
    std::string text = works->descriptiveIndexingText();
    // Both fields must match for the item to be skipped. The comparison has to come before the
    // text is moved into the item below.
    if (item->title() == title && item->descriptiveIndexingText() == text) continue;
    item->setTitle(title);
    item->setDescriptiveIndexingText(std::move(text));
    changed.push_back(item);
  }
  shelf.updateItems(changed);
}

// One line per id, in the order given and once each: `done` for the ids among
// the items, the failure otherwise (the exit status then 1).
int report(const std::vector<uint64_t>& ids, const LXLocalShelfManager::Items& items,
           const std::function<std::string(uint64_t)>& done, const char* failure) {
  // The items decide success, and the ids decide order and wording, so the shelf may return its
  // items in whatever order it likes.
  std::unordered_set<uint64_t> handled;
  for (const auto& item : items) handled.insert(item->publicationID());
  int status = 0;
  std::unordered_set<uint64_t> reported;
  for (uint64_t id : ids) {
    // A repeated id fails to insert and is passed over: 5 5 7 gives two lines, one for 5 and one
    // for 7.
    if (!reported.insert(id).second) continue;
    // A failed id does not end the loop. The ids after it are still reported, and a later success
    // leaves the failing status as it is.
    if (handled.count(id))
      std::printf("%s\n", done(id).c_str());
    else
      status = qorFailure(kName, "works " + std::to_string(id) + " " + failure);
  }
  return status;
}

int add(LXLocalShelfManager& shelf, const std::vector<uint64_t>& ids) {
  // Has to be filled before the add: the lookup afterwards would find the new items too, and each
  // would be called "already on the shelf".
  std::unordered_set<uint64_t> present;
  for (uint64_t id : ids)
    if (shelf.itemWithPublicationID(id)) present.insert(id);
  LXLocalShelfManager::Items items = shelf.addItemsWithPublicationIDs(ids);
  describeInstalledWorks(shelf, items);
  // Called just for ids among the returned items. With 5 on the shelf beforehand and both 5 and 7
  // returned, the lines are "5 is already on the shelf" and "added 7".
  auto done = [&](uint64_t id) {
    return present.count(id) ? std::to_string(id) + " is already on the shelf" : "added " + std::to_string(id);
  };
  return report(ids, items, done, "could not be put on the shelf");
}

int remove(LXLocalShelfManager& shelf, const std::vector<uint64_t>& ids) {
  // The returned items are taken as the ones removed, so an id missing from them is reported as
  // not on the shelf.
  LXLocalShelfManager::Items items = shelf.removeItemsWithPublicationIDs(ids);
  return report(ids, items, [](uint64_t id) { return "removed " + std::to_string(id); }, "is not on the shelf");
}

int search(LXLocalShelfManager& shelf, const std::string& text) {
  // Kept apart from the result, because an empty result is itself an answer: the callback passes
  // nullopt for a blank text. The wait below therefore watches this flag and not the items.
  bool done = false;
  std::optional<LXLocalShelfManager::Items> found;
  shelf.findItemsWithPattern(text, [&](std::optional<LXLocalShelfManager::Items> items) {
    found = std::move(items);
    done = true;
  });
  if (!pumpMainUntil([&] { return done; }, kRequestWallSeconds)) return qorFailure(kName, "the search did not finish");
  if (!found) return qorFailure(kName, "the search text is blank");
  // A search that matches nothing arrives as an empty list, prints no line and still succeeds.
  printItems(*found);
  return 0;
}

int run(const QorArguments& args) {
  // The usage took the action and, for adding and removing, works ids.
  const std::string action = args.empty() ? "list" : args[0];
  std::vector<uint64_t> ids;
  if (action == "add" || action == "remove")
    for (size_t i = 1; i < args.size(); ++i) ids.push_back(*unsignedArgument(args[i]));

  // Must outlive the shelf reference taken from it below, so it stays in this scope until the
  // action has returned.
  QorUserRuntime runtime;
  if (!runtime.shelf()) return qorFailure(kName, notSignedIn(runtime.context()));
  LXLocalShelfManager& shelf = *runtime.shelf();
  if (action == "add") return add(shelf, ids);
  if (action == "remove") return remove(shelf, ids);
  if (action == "search") {
    // The words are joined again with single spaces, so search red fox looks for "red fox" without
    // quoting in the shell. Reading the first word relies on the usage having required one.
    std::string text = args[1];
    for (size_t i = 2; i < args.size(); ++i) text += " " + args[i];
    return search(shelf, text);
  }
  // Reached by "list" and by a call without arguments, which was turned into "list" above.
  printItems(shelf.items());
  return 0;
}

QorCommandRegistration registration({"shelf", "[list | add WORKS_ID... | remove WORKS_ID... | search TEXT...]",
                                     "Show or change the signed-in user's shelf (ids, states and titles in shelf order)",
                                     run, "", ""});

}  // namespace
}  // namespace shelf_command
