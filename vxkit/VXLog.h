#pragma once

// Writes a kit failure to the shared logger at warning level, prefixed
// "--- VeltrixKit: "; the format is printf's.
void VXLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
