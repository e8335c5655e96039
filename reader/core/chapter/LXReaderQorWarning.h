#pragma once

// A warning of the reader core: level 4 through the shared logger.
void LXReaderQorLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An expected state worth a trace: level 7 (debug).
void LXReaderQorLogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
