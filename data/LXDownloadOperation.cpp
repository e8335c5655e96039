#include "data/LXDownloadOperation.h"

#include "platform/foundation/NSUUID.h"

struct LXDownloadOperation::Waiter {};

LXDownloadOperation::LXDownloadOperation(uint64_t worksID, Weak<LXDownloadOperationManager> manager)
    : worksID_(worksID),
      manager_(std::move(manager)),
      progress_(NSProgress::discreteProgressWithTotalUnitCount(-1)),
      operationUUID_(NSUUID::UUID().UUIDString()) {
  progress_->setUserInfoObject(Value(worksID), LXDownloadProgressWorksIDUserInfoKey);
}

Ref<LXDownloadOperation> LXDownloadOperation::initWithWorksID(uint64_t worksID,
                                                              Weak<LXDownloadOperationManager> manager) {
  return std::make_shared<LXDownloadOperation>(worksID, std::move(manager));
}

LXDownloadOperation::~LXDownloadOperation() = default;

void LXDownloadOperation::main() { fail(); }

void LXDownloadOperation::cancel() { NSOperation::cancel(); }

void LXDownloadOperation::fail() {
  if (!isCancelled()) NSOperation::cancel();
  failed_ = true;
}

Ref<LXDownloadOperationDelegate> LXDownloadOperation::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void LXDownloadOperation::setDelegate(Weak<LXDownloadOperationDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::vector<LXDownloadInfo> LXDownloadOperation::downloadInfos() const {
  std::lock_guard lock(mutex_);
  return downloadInfos_;
}

std::vector<LXDownloadTaskRecord> LXDownloadOperation::taskRecords() const {
  std::lock_guard lock(mutex_);
  return records_;
}
