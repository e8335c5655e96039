/*
 * Defines the download report with an empty body: calls do nothing.
 */
#include "data/LXDownloadDiagnostics.h"

void LXLogPackageDownloadRecords(bool, uint64_t, const std::string&,
                                 const std::vector<Ref<_LXDownloadOperationDataTaskRecord>>&) {}
