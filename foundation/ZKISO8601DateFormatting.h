#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSDateFormatter.h"

// The kit's ISO-8601 form of dates, "yyyy-MM-dd'T'HH:mm:ssZ" in the
// "en_US_POSIX" locale ("2016-05-01T12:34:56+0800"), written in the process's
// default time zone.

// A new formatter with that pattern and locale.
Ref<NSDateFormatter> zk_ISO8601DateFormatter();
// The one shared formatter, made on first use (its time zone is the default
// zone of that moment) and used only under its striped handoff lock.
Ref<NSDateFormatter> zk_sharedISO8601DateFormatter();

// The date the text spells, or nullopt when it does not match the form.
std::optional<Date> zk_dateByParsingISO8601Representation(std::string_view text);
std::string zk_ISO8601Representation(Date date);
