#pragma once

#include <ctime>
#include <string>

// The archives of tests/fixtures/zip/make_archives.py, written once per test
// process into a temporary directory; the path of the one named `name`.
std::string zipTestArchive(const std::string& name);
// The same for the archives of 70,000 entries (make_archives.py --many),
// written only where a test asks for one.
std::string zipTestArchiveWithManyEntries(const std::string& name);

// The modification time of the script's entries: 2021-06-15 10:30:24 local time.
extern const std::time_t kFixtureEntryTime;

// Collects what the shared logger writes while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged since the capture began.
  std::string text() const;
  bool contains(const std::string& fragment) const { return text().find(fragment) != std::string::npos; }

 private:
  std::string path_;
};
