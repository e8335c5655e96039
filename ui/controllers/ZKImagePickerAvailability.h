#pragma once

#include <cstdint>
#include <functional>

// Whether the image picker can use the source (0 photo library, 1 camera,
// 2 saved photos album): the device has it and the user allowed access. When
// the user has not decided yet the system asks, and the user's answer is the
// result. An answer known at once comes before the call returns, on the
// calling thread; one that waited for the user comes on the main thread.
// Other source types answer NO.
void zk_checkAvailabilityForSourceType(int64_t sourceType, std::function<void(bool available)> completion);
