#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"

// A place as the app hands it over: no positioning service runs here, so a
// location is only ever a value someone made.
struct CLLocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude) {
  return {latitude, longitude};
}

// Latitude within -90...90 and longitude within -180...180, bounds included.
inline bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c) {
  return c.latitude >= -90 && c.latitude <= 90 && c.longitude >= -180 && c.longitude <= 180;
}

class CLLocation : public NSObject {
 public:
  CLLocation(double latitude, double longitude) : coordinate_{latitude, longitude}, timestamp_(Date::now()) {}
  CLLocation(CLLocationCoordinate2D coordinate, Date timestamp) : coordinate_(coordinate), timestamp_(timestamp) {}

  CLLocationCoordinate2D coordinate() const { return coordinate_; }
  Date timestamp() const { return timestamp_; }

 private:
  CLLocationCoordinate2D coordinate_;
  Date timestamp_;
};
