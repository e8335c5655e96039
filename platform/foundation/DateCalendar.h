#pragma once

// Where Date::now() reads the time, for a session whose pictures show dates
// and are compared with earlier ones.
namespace date_calendar {

// Seconds since 1970 as Date::now() reads them.
using Calendar = double (*)();

// From now on Date::now() reads `calendar` instead of the system's calendar
// (nullptr: the system's again).
void set(Calendar calendar);

}  // namespace date_calendar
