/*
 * Maps the older queue priorities to quality of service with a plain switch; a number outside the
 * named priorities ends up as Default too.
 */
#include "platform/dispatch/QualityOfService.h"

QualityOfService qualityOfServiceForPriority(DispatchQueuePriority priority) {
  switch (priority) {
    case DispatchQueuePriority::High:
      return QualityOfService::UserInitiated;
    case DispatchQueuePriority::Low:
      return QualityOfService::Utility;
    case DispatchQueuePriority::Background:
      return QualityOfService::Background;
    case DispatchQueuePriority::Default:
      break;
  }
  return QualityOfService::Default;
}
