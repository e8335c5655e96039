/*
 * Registers two commands: one prints the app and device facts as JSON, the other records a usage
 * event, lists the stored event files or uploads them. The second first settles the collector and
 * identity from options, environment and fallbacks, makes them the current settings, and then
 * branches on its first argument. Recording and uploading both start the one shared statistics
 * object with that identity, while listing reads the files straight from the shared event storage.
 * An upload has a fixed order: start, wait for a finished check, send, then count the files that
 * remain.
 */
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "net/stats/HVKAppInfo.h"
#include "net/stats/HVKDeviceInfo.h"
#include "net/stats/HVKMobileStat.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/security/SecTrust.h"
#include "tools/qor/Command.h"

namespace stats_commands {
namespace {

// --- device-info ----------------------------------------------------------------

int deviceInfo(const QorArguments&) {
  Value document = Value::dictionary({{"ai", HVKAppInfo::toMutableDic()}, {"di", HVKDeviceInfo::infoDic()}});
  std::optional<std::string> json = NSJSONSerialization::dataWithJSONObject(document);
  if (!json) return qorFailure("device-info", "the facts are not JSON");
  std::printf("%s\n", json->c_str());
  return 0;
}

QorCommandRegistration deviceInfoRegistration({"device-info", "",
                                               "Print what uploads say about the app (\"ai\") and the device (\"di\") as JSON "
                                               "(QOR_DEVICE picks the device profile)",
                                               deviceInfo});

// --- stats -----------------------------------------------------------------------

constexpr double kCollectorWaitSeconds = 30;

// The option wins over the environment, and the environment over the fallback. An option given as
// an empty string still counts, while an empty variable is treated as unset: with --key "" the key
// is empty, but with QOR_STATS_APPKEY="" it is "qor".
std::string settingFrom(const QorArguments& args, const char* option, const char* variable, const char* fallback) {
  if (auto found = args.options.find(option); found != args.options.end()) return found->second;
  if (const char* value = std::getenv(variable); value && *value) return value;
  return fallback;
}

// The collector and the identity the command line records and uploads with.
HVKStatSettings statSettings(const QorArguments& args) {
  // Starting from the current settings keeps the fields not assigned below. The collector also
  // falls back to its current URL, whereas key and name fall back to "qor" whatever was current.
  HVKStatSettings settings = HVKStatSettings::current();
  settings.collectorURL = settingFrom(args, "--url", "QOR_STATS_URL", settings.collectorURL.c_str());
  settings.appKey = settingFrom(args, "--key", "QOR_STATS_APPKEY", "qor");
  settings.appName = settingFrom(args, "--name", "QOR_STATS_APPNAME", "qor");
  // Callers get the settings as a return value as well, but code that asks for the current ones
  // sees the overrides only after this call.
  HVKStatSettings::setCurrent(settings);
  return settings;
}

int statsRecord(const QorArguments& args, const HVKStatSettings& settings) {
  auto imp = HVKMobileStatImp::sharedInstance();
  imp->startWithAppkey(settings.appKey, settings.appName, std::nullopt, HVKMobileStat::publishChannel(), false);
  // The arguments still include the action, so "record NAME" has size 2 and passes no label, and
  // "record NAME LABEL" has size 3.
  imp->event(args[1], args.size() == 3 ? std::optional<std::string>(args[2]) : std::nullopt, 1, true);
  return 0;
}

int statsEvents(const QorArguments&) {
  // Begins as an empty array, so a storage without files prints an empty JSON list.
  Value files = Value(Value::Array{});
  for (const std::string& path : HVKMobileStatEventStorage::sharedInstance()->sortedPathsOfNormalLogFilesByTimeIncrease()) {
    // A file whose contents do not come back as an array is still listed, with an empty "ets", so
    // one bad file does not hide the others.
    Value events = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
    files.append(Value::dictionary({{"file", lastPathComponent(path)},
                                    {"ets", events.isArray() ? events : Value(Value::Array{})}}));
  }
  std::optional<std::string> json = NSJSONSerialization::dataWithJSONObject(files);
  if (!json) return qorFailure("stats", "the events are not JSON");
  std::printf("%s\n", json->c_str());
  return 0;
}

int statsUpload(const QorArguments& args, const HVKStatSettings& settings) {
  if (auto pem = args.options.find("--cacert"); pem != args.options.end()) {
    // Done before the start below, so that the added certificate is in place for the requests to
    // the collector.
    if (!SecTrustAddProcessAnchorCertificatesFromPEMFile(pem->second))
      return qorFailure("stats", "no certificate in " + pem->second);
  }
  if (settings.collectorURL.empty()) return qorFailure("stats", "no collector: give --url or QOR_STATS_URL");
  auto imp = HVKMobileStatImp::sharedInstance();
  // Checked before the start, so that being offline is reported at once and not after the full
  // wait for the collector.
  if (!imp->internetReachability()->isReachable()) return qorFailure("stats", "the network is not reachable");
  imp->startWithAppkey(settings.appKey, settings.appName, std::nullopt, HVKMobileStat::publishChannel());
  // The availability asked for below means something only once a check has finished. The wait
  // pumps the main thread, so work that arrives there can run meanwhile.
  if (!pumpMainUntil([&] { return imp->finishedChecks() > 0; }, kCollectorWaitSeconds))
    return qorFailure("stats", "no answer from " + settings.collectorURL);
  if (!imp->isServiceAvailable()) return qorFailure("stats", "the collector takes no statistics now");
  auto storage = HVKMobileStatEventStorage::sharedInstance();
  // Success is judged by the files themselves: the count is taken here and again after the upload.
  // With 5 before and 2 left, it prints "sent 3 of 5 event files" and then fails for the 2.
  size_t before = storage->sortedPathsOfNormalLogFilesByTimeIncrease().size();
  imp->uploadAllEvents();
  // The order matters for the second count: first the queued operations end, then the main thread
  // runs what they left for it. Counting earlier could include files still being dealt with.
  imp->networkQueue()->waitUntilAllOperationsAreFinished();
  pumpMainUntilIdle();
  size_t left = storage->sortedPathsOfNormalLogFilesByTimeIncrease().size();
  std::printf("sent %zu of %zu event files\n", before - left, before);
  return left == 0 ? 0 : qorFailure("stats", std::to_string(left) + " event files were not taken");
}

int stats(const QorArguments& args) {
  // Runs for every action, so the overrides are current before the branch, even for "events",
  // which does not take them as a parameter.
  HVKStatSettings settings = statSettings(args);
  if (args[0] == "record") return statsRecord(args, settings);
  if (args[0] == "events") return statsEvents(args);
  // The usage lets no other action through.
  return statsUpload(args, settings);
}

QorCommandRegistration statsRegistration(
    {"stats", "[--url URL] [--key KEY] [--name NAME] (record NAME [LABEL] | events | [--cacert PEM] upload)",
     "Record a usage event, list the event files as JSON, or upload them to the collector "
     "(QOR_STATS_URL, QOR_STATS_APPKEY, QOR_STATS_APPNAME)",
     stats, "--url --key --name --cacert"});

}  // namespace
}  // namespace stats_commands
