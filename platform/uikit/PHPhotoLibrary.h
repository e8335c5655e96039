#pragma once

#include <functional>

// The photo library's permission, a stand-in: tests set the status and what
// the user answers when asked.
enum PHAuthorizationStatus : int64_t {
  PHAuthorizationStatusNotDetermined = 0,
  PHAuthorizationStatusRestricted = 1,
  PHAuthorizationStatusDenied = 2,
  PHAuthorizationStatusAuthorized = 3,
};

class PHPhotoLibrary {
 public:
  static PHAuthorizationStatus authorizationStatus();
  // Undetermined: asks the user, whose answer becomes the status. The handler
  // gets the status on a background queue, as the system answers.
  static void requestAuthorization(std::function<void(PHAuthorizationStatus status)> handler);
  // How many times the user was asked.
  static int requestCount();

  // For tests: the status now, and what the user will answer (default: allow).
  static void setAuthorizationStatus(PHAuthorizationStatus status);
  static void setUserAnswer(PHAuthorizationStatus answer);
  // Back to undetermined, an allowing user and no requests.
  static void reset();
};
