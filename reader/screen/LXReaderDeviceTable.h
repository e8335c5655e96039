#pragma once

#include <array>
#include <map>
#include <string>

#include "foundation/ZKDeviceSpecificAsset.h"

// The reader screen's per-device numbers: six values in the order 3.5-inch,
// 4-inch and 4.7-inch phones, 5.5-inch phone, tablet, retina tablet. Each
// table's owner resolves it once per process behind a function-local static.
using LXReaderDeviceRow = std::array<double, 6>;

// The value of the running device's class, picked by the kit's device keys
// ("block@2x", "block-568h@2x", "block-667h@2x", "block@3x", "block~ipad",
// "block~ipad@2x"); the 4.7-inch value for a device that matches none.
inline double LXReaderDeviceValue(const LXReaderDeviceRow& row) {
  const std::map<std::string, double> table = {{"block@2x", row[0]},          {"block-568h@2x", row[1]},
                                               {"block-667h@2x", row[2]},     {"block@3x", row[3]},
                                               {"block~ipad", row[4]},        {"block~ipad@2x", row[5]}};
  const double* value = zk_deviceSpecificObjectForKey(table, "block");
  return value ? *value : row[2];
}
