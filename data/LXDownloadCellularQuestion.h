#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/NSObject.h"

// The question asked before a large download over the cellular network: the
// texts of an alert with a cancel and a confirm button, and the handler the
// answer goes to. Screens show it; without a screen the object stands alone.
class LXDownloadCellularQuestion : public NSObject {
 public:
  // Downloads of at least this many bytes over cellular ask first.
  static constexpr uint64_t kMinimumSize = 1048576;

  // Whether `size` bytes at this reachability status need the question.
  static bool isNeededForSize(uint64_t size, uint64_t reachabilityStatus);

  // The question in the user's language for a download of `size` bytes.
  LXDownloadCellularQuestion(uint64_t size, std::function<void(bool)> handler);
  // A question nobody answered is declined, so the download never waits forever.
  ~LXDownloadCellularQuestion() override;
  LXDownloadCellularQuestion(const LXDownloadCellularQuestion&) = delete;
  LXDownloadCellularQuestion& operator=(const LXDownloadCellularQuestion&) = delete;

  uint64_t size() const { return size_; }
  const std::string& title() const { return title_; }
  // Names the size in the file style ("2.1 MB").
  const std::string& message() const { return message_; }
  const std::string& cancelButtonTitle() const { return cancelButtonTitle_; }
  const std::string& confirmButtonTitle() const { return confirmButtonTitle_; }

  // The cancel button (false) or the confirm button (true). Only the first
  // answer reaches the handler.
  void answer(bool download);
  bool isAnswered() const { return answered_.load(); }

 private:
  const uint64_t size_;
  std::string title_;
  std::string message_;
  std::string cancelButtonTitle_;
  std::string confirmButtonTitle_;
  std::function<void(bool)> handler_;
  std::atomic<bool> answered_{false};
};
