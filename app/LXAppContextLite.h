#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXFileManager.h"

// The least of the app's root context that the local data and the reader core
// ask for: the signed-in user (id and display name), the API session and the
// per-user file manager. One shared object; whoever builds the user's runtime
// fills it in. Read from any thread.
class LXAppContextLite : public NSObject {
 public:
  static Ref<LXAppContextLite> sharedContext();

  // The signed-in user's id; 0 when nobody is signed in.
  uint64_t userID() const;
  // The signed-in user's display name; nullopt when nobody is signed in.
  std::optional<std::string> userName() const;
  void setUser(uint64_t userID, std::optional<std::string> name);

  // The current API session, through which every server request goes.
  Ref<LXAPISession> apiSession() const;
  void setAPISession(Ref<LXAPISession> session);

  // The per-user file manager; a fresh one (user 0) until one is set.
  Ref<LXFileManager> fileManager() const;
  void setFileManager(Ref<LXFileManager> fileManager);

 private:
  mutable std::mutex mutex_;
  uint64_t userID_ = 0;
  std::optional<std::string> userName_;
  Ref<LXAPISession> apiSession_;
  mutable Ref<LXFileManager> fileManager_;
};
