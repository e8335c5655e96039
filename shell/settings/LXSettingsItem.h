#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

using LXSettingsItemType = uint64_t;
enum : LXSettingsItemType {
  LXSettingsItemTypeButton = 0,  // a tappable row
  LXSettingsItemTypeSwitch = 1,  // a row with a switch
};

// One row of the settings table: its text, value and action are blocks, so
// the table knows nothing of the individual settings.
class LXSettingsItem : public NSObject {
 public:
  LXSettingsItemType itemType = LXSettingsItemTypeButton;
  // The number of the row's unread badge; empty: no badge.
  std::function<uint64_t()> unreadBadgeNumberBlock;
  // The fixed text, used when there is no title block.
  std::string title;
  // Asked every time the row is displayed.
  std::function<std::string()> titleBlock;
  // The switch's new position, or null for a tap.
  std::function<void(const Value& value)> handlerBlock;
  // The switch position, asked every time the row is displayed.
  std::function<Value()> valueBlock;
};

// A section of the settings table.
class LXSettingsSection : public NSObject {
 public:
  // The header text, already localised; none for the account section.
  std::optional<std::string> title;
  std::vector<Ref<LXSettingsItem>> items;
};
