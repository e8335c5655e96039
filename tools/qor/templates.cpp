// qor templates [--check] [--cacert PEM]: the web template package under
// APP_HOME, and one check cycle against the server QOR_SERVER names.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

#include "platform/security/SecTrust.h"
#include "tools/qor/Command.h"
#include "web/base/LXWebTemplatesManager.h"

namespace templates_command {
namespace {

constexpr auto kCheckWait = std::chrono::seconds(60);

std::string describe(Date date) {
  // Dates at or below this bound are shown as "never" and not converted to a calendar date.
  if (date.timeIntervalSinceReferenceDate() <= -2147483648.0) return "never";
  std::time_t seconds = static_cast<std::time_t>(date.timeIntervalSince1970());
  char text[64];
  // The suffix is fixed text, true because gmtime breaks the time down in UTC.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&seconds));
  return text;
}

int run(const QorArguments& args) {
  if (auto pem = args.options.find("--cacert"); pem != args.options.end()) {
    // Comes before the manager is created, so the certificate is already added when the check
    // makes its request.
    if (!SecTrustAddProcessAnchorCertificatesFromPEMFile(pem->second)) {
      return qorFailure("templates", "no certificate in " + pem->second);
    }
  }
  auto configuration = LXWebTemplatesManager::defaultConfiguration();
  std::string failure;
  LXWebTemplatesManager::StoredState state;
  if (args.hasFlag("--check")) {
    auto manager = LXWebTemplatesManager::create(configuration);
    // Shared with the callback, which keeps its own reference: an answer that comes after the wait
    // has given up still finds a live promise.
    auto done = std::make_shared<std::promise<std::string>>();
    manager->checkForUpdates([done](const std::string& outcome) { done->set_value(outcome); });
    auto outcome = done->get_future();
    // This blocks the thread without pumping the main queue, so the outcome has to be delivered
    // from another thread.
    if (outcome.wait_for(kCheckWait) != std::future_status::ready) return qorFailure("templates", "no answer");
    std::string said = outcome.get();
    // The outcome is plain text, matched by wording. These four forms count as success, so a
    // changed or new message would be taken for a failure.
    if (said.starts_with("installed ") || said == "up to date" || said.starts_with("throttled, ") || said == "busy") {
      std::printf("%s\n", said.c_str());
    } else {
      failure = said;
    }
    // Read after the check, so a version just installed and the new check time are what is
    // printed.
    state = {manager->version(), manager->lastCheckTime()};
  } else {
    // Showing the package writes nothing: a home without templates stays so.
    state = LXWebTemplatesManager::storedState(configuration);
  }
  // With an error code the call does not throw: a link that is absent or cannot be read prints as
  // "(missing)" and leaves the exit status alone.
  std::error_code error;
  std::string target = std::filesystem::read_symlink(configuration.rootPath + "/default", error).string();
  std::printf("version: %s\n", state.version.c_str());
  std::printf("last check: %s\n", describe(state.lastCheckTime).c_str());
  std::printf("default: %s\n", error ? "(missing)" : target.c_str());
  std::printf("root: %s\n", configuration.rootPath.c_str());
  // The state is shown either way: a failed check leaves the version in use.
  return failure.empty() ? 0 : qorFailure("templates", failure);
}

QorCommandRegistration registration({"templates", "[--check] [--cacert PEM]",
                                     "Show the web template package; --check runs one update check", run,
                                     "--cacert", "--check"});

}  // namespace
}  // namespace templates_command
