#include "engine/base/PageBuffer.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace veltrix::utility {

namespace {

size_t page_size() {
  static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

long minor_faults_of_this_thread() {
  struct rusage usage;
  if (::getrusage(RUSAGE_THREAD, &usage) != 0) return -1;
  return usage.ru_minflt;
}

// Uninstrumented: a sanitizer's first look at shadow memory could itself fault
// and read as lost contents.
__attribute__((no_sanitize("address", "thread"))) void rewrite_first_byte_of_each_page(void* address, size_t size,
                                                                                       size_t page) {
  auto* bytes = static_cast<volatile unsigned char*>(address);
  for (size_t offset = 0; offset < size; offset += page) bytes[offset] = bytes[offset];
}

}  // namespace

size_t page_round(size_t size) {
  size_t page = page_size();
  return (size + page - 1) / page * page;
}

PageBuffer::PageBuffer(size_t size, bool /*purgeable*/) : size_(size), rounded_size_(page_round(size)) {
  if (rounded_size_ == 0) return;
  void* address = ::mmap(nullptr, rounded_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address != MAP_FAILED) address_ = address;
}

PageBuffer::~PageBuffer() {
  if (address_) ::munmap(address_, rounded_size_);
}

bool PageBuffer::is_worthwhile(size_t size) { return size >= 4 * page_size(); }

PurgeablePageBuffer::PurgeablePageBuffer(size_t size, uint8_t priority) : PageBuffer(size, true), priority_(priority) {}

bool PurgeablePageBuffer::set_volatile(bool make_volatile) {
  if (make_volatile) {
    if (state_ != non_volatile) return true;
    if (!address()) {
      state_ = emptied;
      return true;
    }
    state_ = ::madvise(address(), rounded_size(), MADV_FREE) == 0 ? volatile_ : emptied;
    return true;
  }
  if (state_ == non_volatile) return true;
  if (state_ == emptied) return false;
  // Rewriting one byte of each page takes it back from the lazy free. A page the
  // kernel already reclaimed faults in as zeros on that access, and an access
  // to a page still there does not fault, so any fault of this thread during
  // the loop means lost contents. (A spurious fault only costs a regeneration.)
  long before = minor_faults_of_this_thread();
  rewrite_first_byte_of_each_page(address(), rounded_size(), page_size());
  long after = minor_faults_of_this_thread();
  bool kept = before >= 0 && after == before;
  state_ = kept ? non_volatile : emptied;
  return kept;
}

}  // namespace veltrix::utility
