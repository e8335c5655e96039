/*
 * Two commands work on the signed-in user's reading data through a QorUserRuntime, and both stop
 * early when nobody is signed in. The first can save a position, then runs one upload and one
 * fetch and prints what the works' store holds afterwards. The second sends unsent rows before it
 * deletes local data, and uses the counts from that sending in its refusal or its final report.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/LXAppContext.h"
#include "data/LXProgressFetchOperation.h"
#include "data/LXProgressManager.h"
#include "data/LXProgressUploadOperation.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSOperationQueue.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"
#include "tools/qor/WorksText.h"

namespace progress_commands {
namespace {

// --- progress -----------------------------------------------------------------------

std::string describe(const Ref<LXProgress>& row) {
  // A missing position is an ordinary result, such as a works not yet read, so callers may pass
  // null.
  if (!row) return "none";
  char line[256];
  // Output longer than the buffer is cut at 255 characters rather than overrunning it.
  std::snprintf(line, sizeof line, "package %lld paragraph %lld offset %lld, updated %s",
                static_cast<long long>(row->packageID()), static_cast<long long>(row->paragraphID()),
                static_cast<long long>(row->paragraphOffset()), zk_ISO8601Representation(row->updateTime()).c_str());
  return line;
}

int progress(const QorArguments& args) {
  static const char* kName = "progress";
  // The usage took a works id and, to save, a package, a paragraph and an offset.
  const uint64_t worksID = *unsignedArgument(args[0]);
  // Package, paragraph and offset, in that order: arguments "12 3 40 7" leave {3, 40, 7} here for
  // works 12. Without a position the zeros stay and are not used, as each use below asks for four
  // arguments.
  int64_t position[3] = {0, 0, 0};
  for (size_t i = 1; i < args.size(); ++i) position[i - 1] = static_cast<int64_t>(*unsignedArgument(args[i]));

  QorUserRuntime runtime;
  auto context = runtime.context();
  if (!context->user()) return qorFailure(kName, notSignedIn(context));
  // A place the works does not have would be offered to every device as the newest.
  if (args.size() == 4) {
    std::string failure;
    Ref<LXWorksContext> works = installedWorksText(runtime, worksID, failure);
    // Each check runs only while failure is still empty, so the first refusal is the one reported.
    // The next line dereferences works, which relies on installedWorksText filling failure
    // whenever it returns null.
    if (works) failure = packageRefusal(*works, worksID, position[0]);
    if (failure.empty()) failure = placeRefusal(*works, position[0], position[1], position[2]);
    if (!failure.empty()) return qorFailure(kName, failure + ": the position was not saved");
  }
  auto store = LXProgressManager::managerWithWorksID(worksID);
  // Saved before the upload is queued, so that the round below can send it.
  if (args.size() == 4 && !store->saveProgressWithPackageID(position[0], position[1], position[2]))
    return qorFailure(kName, withStorageCause("the position could not be saved", context));

  // This device's position goes up first, then the server's is read back.
  auto queue = NSOperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  auto upload = std::make_shared<LXProgressUploadOperation>(worksID);
  auto fetch = std::make_shared<LXProgressFetchOperation>(worksID);
  // The dependency sets the order, so waiting for the fetch alone covers the upload as well.
  fetch->addDependency(upload);
  queue->addOperation(upload);
  queue->addOperation(fetch);
  if (!pumpMainUntil([&] { return fetch->isFinished(); }, kRequestWallSeconds)) {
    queue->cancelAllOperations();
    // Cancelling only asks the operations to stop. This second wait, limited to the same time,
    // lets them end before the queue and the runtime leave scope.
    pumpMainUntil([&] { return fetch->isFinished(); }, kRequestWallSeconds);
    return qorFailure(kName, "no answer from the server");
  }

  // Read after the round, so that the synced mark and the remote position reflect what it changed.
  Ref<LXProgress> current = store->currentProgress();
  Ref<LXProgress> remote = store->remoteProgress();
  std::printf("this device: %s%s\n", describe(current).c_str(),
              current ? (current->isSynced() ? " (uploaded)" : " (not uploaded)") : "");
  std::printf("remote: %s", describe(remote).c_str());
  if (remote) std::printf(" by device %s (type %llu)", remote->deviceID().c_str(),
                          static_cast<unsigned long long>(remote->deviceType()));
  std::printf("\n");
  settle(context);
  // Tested after both positions are printed, so the user sees them even when the command fails.
  // With no local position there is nothing to upload and the command succeeds.
  if (current && !current->isSynced()) return qorFailure(kName, "the position was not uploaded; it goes with the next round");
  return 0;
}

QorCommandRegistration progressRegistration(
    {"progress", "WORKS_ID [PKG PARA OFF]",
     "Show this device's and the newest remote reading position of a works (QOR_SERVER); a position given is saved "
     "first, and an unsent one uploaded",
     progress, "", ""});

// --- purge ------------------------------------------------------------------------------

int purge(const QorArguments& args) {
  const bool discard = args.hasFlag("--discard-unsent");
  QorUserRuntime runtime;
  auto context = runtime.context();
  uint64_t userID = context->userID();
  if (userID == 0) return qorFailure("purge", notSignedIn(context));
  // Comes before the sending, so a refusal leaves both the server and the local data as they were.
  if (std::string refusal = userStorageRefusal(context); !refusal.empty())
    return qorFailure("purge", refusal + ": nothing was deleted");
  // Must precede the purge, which would otherwise meet rows that the server could still have
  // taken. The discard flag goes to both calls, so they agree on what happens to rows left unsent.
  const LXUnsentRowCounts unsent = sendUnsentRows(context, discard);
  // A fault ends the command before the success message; the counts let the refusal describe the
  // unsent rows.
  if (StorageFault fault = context->purgeUserData(discard); fault != StorageFault::none)
    return qorFailure("purge", unsentRowsRefusal(fault, unsent) + "; nothing was deleted");
  settle(context);
  std::printf("Deleted the local data of user %llu; still signed in, with an empty shelf and database.\n",
              static_cast<unsigned long long>(userID));
  printUnsentRows(unsent, discard, "kept and sent with the next sync");
  return 0;
}

QorCommandRegistration purgeRegistration({"purge", "[--discard-unsent]",
                                          "Send what the server lacks, then delete the signed-in user's local data "
                                          "(shelf, notes, positions, downloads) and start again empty, staying signed "
                                          "in; the notes, bookmarks and positions the server did not take are kept "
                                          "(--discard-unsent drops them)",
                                          purge, "", "--discard-unsent"});

}  // namespace
}  // namespace progress_commands
