// qor works WORKS_ID: what the signed-in user has installed of a works.

#include <iostream>

#include "app/LXAppContext.h"
#include "data/LXWorks.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

namespace works_command {
namespace {

constexpr const char* kName = "works";

std::string statusText(uint64_t status) {
  std::string text = status & LXWorksStatusInstalled    ? "installed"
                     : status & LXWorksStatusIncomplete ? "incomplete"
                                                        : "absent";
  if (status & LXWorksStatusPendingManifest) text += ", pending manifest";
  return text;
}

// The works' directory of the signed-in user, read as the reader reads it.
int printWorks(const QorArguments& args) {
  // The usage took one works id.
  const uint64_t worksID = *unsignedArgument(args[0]);
  std::optional<std::string> identifier = sessionIdentifier(args);
  Ref<LXAPISession> session = identifier ? openSession(identifier) : nullptr;
  const uint64_t userID = session ? session->userID() : 0;
  if (userID == 0) return qorFailure(kName, notSignedIn(session));
  tellUnsavedChanges(session);

  // Only the user's files are read: no runtime, so nothing starts downloading.
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  context->clearUserRuntime();
  context->fileManager()->router()->setUserID(userID);
  Ref<LXWorks> works = LXWorks::worksWithID(worksID);

  const uint64_t status = works->status();
  std::cout << "works " << worksID << "\n";
  std::cout << "status: " << status << " (" << statusText(status) << ")\n";
  std::cout << "title: " << works->title().value_or("-") << "\n";
  std::cout << "directory: " << context->fileManager()->router()->pathForWorksID(worksID).value_or("-") << "\n";
  std::vector<Value> ids = works->arrayOfPackageIDs();
  std::cout << "packages: " << ids.size() << "\n";
  for (const Value& id : ids) {
    if (!id.isNumber()) {
      std::cout << "  (no id)\n";
      continue;
    }
    std::cout << "  " << id.asInt64() << " " << works->etagWithPackageID(id.asInt64()).value_or("-") << "\n";
  }
  return 0;
}

QorCommandRegistration worksRegistration(
    {kName, "WORKS_ID [--session ID]",
     "Print what the signed-in user has of a works: status, title and the etag of each package", printWorks,
     "--session", ""});

}  // namespace
}  // namespace works_command
