/*
 * Resolves one key of a per-device table on a named device profile and prints the steps of the
 * choice. The profile yields an ordered list of suffixes; the entries given on the command line
 * form the table, and both go to the asset lookup that picks an entry. With no entries the run
 * ends after listing the candidate keys.
 */
#include <cstdio>
#include <map>
#include <string>

#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKDeviceSpecificAsset.h"
#include "platform/foundation/DeviceProfile.h"
#include "tools/qor/Command.h"

namespace device_value_command {
namespace {

// Declared ahead because run reports usage errors through the command, while the command itself
// holds a pointer to run.
const QorCommand& command();

std::string knownProfiles() {
  std::string names;
  for (const DeviceProfile& p : DeviceProfile::all()) names += (names.empty() ? "" : ", ") + p.name;
  return names;
}

// Prints how a per-device table is resolved on a profile: the suffixes tried,
// most specific first, and the entry chosen among the given ones.
int run(const QorArguments& args) {
  if (args.size() < 2) return qorUsageError(command());
  const DeviceProfile* profile = DeviceProfile::named(args[0]);
  if (!profile) return qorFailure("device-value", "unknown device profile '" + args[0] + "' (known: " + knownProfiles() + ")");
  const std::string& key = args[1];

  std::map<std::string, std::string> table;
  for (size_t i = 2; i < args.size(); ++i) {
    // The first '=' splits the entry, so "k=a=b" stores "a=b" under "k". Without one, npos makes
    // substr take the whole argument as key, with an empty value. A repeated key keeps the last
    // value given.
    size_t equals = args[i].find('=');
    if (equals == 0) return qorFailure("device-value", "entry '" + args[i] + "' has no key");
    table[args[i].substr(0, equals)] = equals == std::string::npos ? "" : args[i].substr(equals + 1);
  }

  std::vector<std::string> suffixes = ZKDeviceSpecificAsset::suffixesForProfile(*profile);
  const ZKDeviceModelInfo* model = ZKDeviceModelInfoForModel(ZKDeviceModelForIdentifier(ZKModelIdentifierForProfile(*profile)));
  std::printf("profile: %s (%s, %s, %gx%g points @%gx)\n", profile->name.c_str(),
              ZKModelIdentifierForProfile(*profile).c_str(), model ? model->displayName : "Unknown",
              profile->screenWidth, profile->screenHeight, profile->scale);
  std::printf("suffixes:");
  for (const std::string& suffix : suffixes) std::printf(" \"%s\"", suffix.c_str());
  std::printf("\ntried:");
  for (const std::string& suffix : suffixes) std::printf(" %s%s", key.c_str(), suffix.c_str());
  std::printf("\n");
  if (args.size() == 2) return 0;

  std::optional<std::string> chosen = zk_deviceSpecificKeyForKey(table, key, suffixes);
  // Finding no entry is a valid answer to the question asked, so the exit status stays 0.
  if (!chosen) {
    std::printf("chosen: none\n");
    return 0;
  }
  std::printf("chosen: %s\nvalue: %s\n", chosen->c_str(), table[*chosen].c_str());
  return 0;
}

const QorCommand& command() {
  // Built on the first call, so the registration below gets a finished object during start-up.
  static const QorCommand c{
      "device-value", "PROFILE KEY [ENTRY[=VALUE]...]",
      "Resolve a per-device table on a device profile (name or machine, e.g. iphone-4.7): suffixes tried, entry chosen",
      run};
  return c;
}

QorCommandRegistration registration(command());

}  // namespace
}  // namespace device_value_command
