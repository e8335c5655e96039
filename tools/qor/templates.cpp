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
  if (date.timeIntervalSinceReferenceDate() <= -2147483648.0) return "never";
  std::time_t seconds = static_cast<std::time_t>(date.timeIntervalSince1970());
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&seconds));
  return text;
}

int run(const QorArguments& args) {
  if (!args.empty()) return qorFailure("templates", "takes no operands");
  if (auto pem = args.options.find("--cacert"); pem != args.options.end()) {
    if (!SecTrustAddProcessAnchorCertificatesFromPEMFile(pem->second)) {
      return qorFailure("templates", "no certificate in " + pem->second);
    }
  }
  auto manager = LXWebTemplatesManager::create(LXWebTemplatesManager::defaultConfiguration());
  if (args.hasFlag("--check")) {
    auto done = std::make_shared<std::promise<std::string>>();
    manager->checkForUpdates([done](const std::string& outcome) { done->set_value(outcome); });
    auto outcome = done->get_future();
    if (outcome.wait_for(kCheckWait) != std::future_status::ready) return qorFailure("templates", "no answer");
    std::printf("%s\n", outcome.get().c_str());
  }
  std::error_code error;
  std::string target = std::filesystem::read_symlink(manager->rootPath() + "/default", error).string();
  std::printf("version: %s\n", manager->version().c_str());
  std::printf("last check: %s\n", describe(manager->lastCheckTime()).c_str());
  std::printf("default: %s\n", error ? "(missing)" : target.c_str());
  std::printf("root: %s\n", manager->rootPath().c_str());
  return 0;
}

QorCommandRegistration registration({"templates", "[--check] [--cacert PEM]",
                                     "Show the web template package; --check runs one update check", run,
                                     "--cacert", "--check"});

}  // namespace
}  // namespace templates_command
