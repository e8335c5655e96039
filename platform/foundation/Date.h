#pragma once

#include <compare>

// A point in time as seconds since 1970-01-01 00:00:00 UTC. The phone design
// counts from 2001-01-01 ("reference date"); both views are offered.
class Date {
 public:
  static constexpr double kReferenceDateOffset = 978307200.0;  // 2001-01-01 in Unix time

  constexpr Date() = default;
  constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}
  static Date now();
  static constexpr Date fromReferenceDate(double secondsSince2001) {
    return Date(secondsSince2001 + kReferenceDateOffset);
  }
  // A date beyond every real one: 4001-01-01 UTC.
  static constexpr Date distantFuture() { return fromReferenceDate(63113904000.0); }

  constexpr double timeIntervalSince1970() const { return seconds_; }
  constexpr double timeIntervalSinceReferenceDate() const { return seconds_ - kReferenceDateOffset; }
  constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
  constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

  constexpr auto operator<=>(const Date&) const = default;

 private:
  double seconds_ = 0;
};
