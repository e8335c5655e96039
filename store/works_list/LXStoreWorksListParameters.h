#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"
#include "store/works_list/LXStoreWorksListCriteria.h"

// A works list's route parameters come from outside apps: these reads and
// writes are the one place they turn into filter criteria and back.

// "id" as a whole number that fits 64 bits, from a number or an all-digit
// string; nullopt for anything else ("-1", "12abc", 2^64 and above).
std::optional<uint64_t> LXStoreWorksListParameterID(const Value& parameters);

// `state` with the criteria the parameters name applied: "promotion_only" (the
// word true in any case, or a true number), an exact "min_price"/"max_price"
// pair, "sort" compared without case. What they do not name stays as it is.
LXStoreWorksListCriteriaState LXStoreWorksListCriteriaByApplyingParameters(const Value& parameters,
                                                                           LXStoreWorksListCriteriaState state);

// The parameters of a request: `parameters` with the criteria written over
// them; "sort" is always set. Stops the process for criteria out of range.
Value LXStoreWorksListParametersByApplyingCriteria(const Value& parameters, const LXStoreWorksListCriteriaState& state);
