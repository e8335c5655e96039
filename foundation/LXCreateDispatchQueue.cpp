/*
 * Builds a dispatch queue from a zero-terminated list of numeric codes. Each code updates one
 * description, which holds both a quality of service and the older priority matching it. After the
 * whole list is read, the label is made and the system version decides which of the two the queue
 * gets. An unknown code ends the work before a queue exists.
 */
#include "foundation/LXCreateDispatchQueue.h"

#include <string>

#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceModel.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Unicode.h"

namespace {

struct QueueDescription {
  DispatchQueueAttributes attributes;
  DispatchQueuePriority legacyPriority = DispatchQueuePriority::Default;
};

// Applies one code; false for a code that names nothing.
bool applyCode(uint32_t code, QueueDescription& description) {
  struct ClassCode {
    QualityOfService qos;
    DispatchQueuePriority legacy;
  };
  // Indexed by code minus 3, so the rows must stay in code order: code 5 takes row 2, Utility with
  // Low.
  static const ClassCode kClasses[] = {
      {QualityOfService::UserInteractive, DispatchQueuePriority::High},  // 3
      {QualityOfService::UserInitiated, DispatchQueuePriority::High},    // 4
      {QualityOfService::Utility, DispatchQueuePriority::Low},           // 5
      {QualityOfService::Background, DispatchQueuePriority::Background}, // 6
      {QualityOfService::Default, DispatchQueuePriority::Default},       // 7
  };
  // Indexed by code minus 8: code 11 takes entry 3, which is -12.
  static const int kRelativePriorities[] = {0, -4, -8, -12, -15, -15, 0};  // 8 … 14
  if (code == LXDispatchQueueAttributeSerial || code == LXDispatchQueueAttributeConcurrent) {
    description.attributes.concurrent = code == LXDispatchQueueAttributeConcurrent;
  } else if (code >= LXDispatchQueueAttributeUserInteractive && code <= LXDispatchQueueAttributeDefault) {
    const ClassCode& chosen = kClasses[code - LXDispatchQueueAttributeUserInteractive];
    description.attributes.qualityOfService = chosen.qos;
    description.legacyPriority = chosen.legacy;
  } else if (code >= LXDispatchQueueAttributeRelativePriority0 && code <= LXDispatchQueueAttributeRelativePriorityHighest) {
    description.attributes.relativePriority = kRelativePriorities[code - LXDispatchQueueAttributeRelativePriority0];
  } else {
    return false;
  }
  return true;
}

// With prefix "com.demo" and name "io" the label is "com.demo.io". The main bundle is consulted
// only when no prefix is given, not when the prefix is invalid UTF-8.
std::string labelFor(const char* prefix, const char* name) {
  if (!name || !*name) return "";
  std::string chosenPrefix;
  if (prefix && *prefix) {
    chosenPrefix = prefix;
    if (!isValidUtf8(chosenPrefix)) return name;
  } else if (Ref<NSBundle> bundle = NSBundle::mainBundle()) {
    chosenPrefix = bundle->bundleIdentifier();
  }
  if (chosenPrefix.empty()) return name;
  return chosenPrefix + "." + name;
}

}  // namespace

Ref<DispatchQueue> LXCreateDispatchQueueWithArguments(const char* prefix, const char* name, va_list arguments) {
  QueueDescription description;
  // The end code is the only thing that stops the reading, so a list without it would run past its
  // arguments, which is undefined behaviour.
  for (uint32_t code = va_arg(arguments, uint32_t); code != LXDispatchQueueAttributeEnd;
       code = va_arg(arguments, uint32_t)) {
    if (!applyCode(code, description)) {
      HVKLogger::sharedLogger()->logWithLevel(3, "Invalid attribute %u.", code);
      return nullptr;
    }
  }
  std::string label = labelFor(prefix, name);
  if (zk_isSystemVersionAtLeast("8.0")) return DispatchQueue::create(label, description.attributes);
  // Older systems know no quality of service: the queue borrows a global queue's priority.
  DispatchQueueAttributes plain;
  // Only the serial or concurrent choice carries over; the relative priority has no effect on this
  // path.
  plain.concurrent = description.attributes.concurrent;
  Ref<DispatchQueue> queue = DispatchQueue::create(label, plain);
  queue->setTargetQueue(DispatchQueue::global(description.legacyPriority));
  return queue;
}

Ref<DispatchQueue> LXCreateDispatchQueue(const char* prefix, const char* name, ...) {
  va_list arguments;
  va_start(arguments, name);
  // The result is kept in a variable because va_end must run before returning, also when the queue
  // is nullptr.
  Ref<DispatchQueue> queue = LXCreateDispatchQueueWithArguments(prefix, name, arguments);
  va_end(arguments);
  return queue;
}
