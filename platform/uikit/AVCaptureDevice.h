#pragma once

#include <functional>
#include <string>

// The capture devices' permission per media type, a stand-in: tests set the
// status and what the user answers when asked.
inline constexpr const char* AVMediaTypeVideo = "vide";
inline constexpr const char* AVMediaTypeAudio = "soun";

enum AVAuthorizationStatus : int64_t {
  AVAuthorizationStatusNotDetermined = 0,
  AVAuthorizationStatusRestricted = 1,
  AVAuthorizationStatusDenied = 2,
  AVAuthorizationStatusAuthorized = 3,
};

class AVCaptureDevice {
 public:
  static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);
  // Undetermined: asks the user, whose answer becomes the status; the handler
  // gets whether access is granted, on a background queue.
  static void requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler);
  static int requestCount();

  // For tests.
  static void setAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status);
  static void setUserGrants(bool grants);
  static void reset();
};
