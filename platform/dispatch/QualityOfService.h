#pragma once

#include <cstdint>

// Importance of queued work; the values are those the app's attribute codes name.
enum class QualityOfService : uint32_t {
  Unspecified = 0x00,
  Background = 0x09,
  Utility = 0x11,
  Default = 0x15,
  UserInitiated = 0x19,
  UserInteractive = 0x21,
};

// The older priority scale of the global queues, mapped onto quality of service:
// High is user-initiated, Low utility, Background background.
enum class DispatchQueuePriority : int32_t {
  High = 2,
  Default = 0,
  Low = -2,
  Background = -32768,
};

QualityOfService qualityOfServiceForPriority(DispatchQueuePriority priority);
