#include <cstdio>
#include <optional>
#include <string>

#include "net/stats/HVKAppInfo.h"
#include "net/stats/HVKDeviceInfo.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/qor/Command.h"

namespace {

// --- device-info ----------------------------------------------------------------

int deviceInfo(const QorArguments& args) {
  if (!args.empty()) return qorFailure("device-info", "takes no operands");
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

}  // namespace
