#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/dispatch/DispatchQueue.h"

// The attribute codes of LXCreateDispatchQueue, passed as unsigned 32-bit variable
// arguments and ended by LXDispatchQueueAttributeEnd. A later code of the same kind
// replaces an earlier one.
enum LXDispatchQueueAttributeCode : uint32_t {
  LXDispatchQueueAttributeEnd = 0,
  LXDispatchQueueAttributeSerial = 1,
  LXDispatchQueueAttributeConcurrent = 2,
  LXDispatchQueueAttributeUserInteractive = 3,
  LXDispatchQueueAttributeUserInitiated = 4,
  LXDispatchQueueAttributeUtility = 5,
  LXDispatchQueueAttributeBackground = 6,
  LXDispatchQueueAttributeDefault = 7,
  LXDispatchQueueAttributeRelativePriority0 = 8,
  LXDispatchQueueAttributeRelativePriorityMinus4 = 9,
  LXDispatchQueueAttributeRelativePriorityMinus8 = 10,
  LXDispatchQueueAttributeRelativePriorityMinus12 = 11,
  LXDispatchQueueAttributeRelativePriorityMinus15 = 12,
  LXDispatchQueueAttributeRelativePriorityLowest = 13,   // -15, like 12
  LXDispatchQueueAttributeRelativePriorityHighest = 14,  // 0, like 8
};

// A new queue labelled "<prefix>.<name>" (the main bundle's identifier stands for a
// null or empty prefix; the name alone when there is no identifier or the prefix is
// not UTF-8; unlabelled when the name is null or empty), made as the codes describe
// (serial, default quality of service, relative priority 0 unless they say
// otherwise). nullptr, with an error log line, for a code above 14.
Ref<DispatchQueue> LXCreateDispatchQueue(const char* prefix, const char* name, ...);
// The same with the codes in a started argument list.
Ref<DispatchQueue> LXCreateDispatchQueueWithArguments(const char* prefix, const char* name, va_list arguments);
