#include "platform/foundation/Date.h"

#include <chrono>

Date Date::now() {
  using namespace std::chrono;
  return Date(duration<double>(system_clock::now().time_since_epoch()).count());
}
