#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/StorageFault.h"
#include "platform/sqlite/DBDatabase.h"

// The rows of a user's database the server has not taken: notes and
// underlines, bookmarks and this device's reading positions (deletions not yet
// sent among them). Signing out keeps them, and nothing else, in a file of the
// account's own outside its home; that account's next sign-in puts them back,
// and its sync manager sends them.
struct LXUnsentRowCounts {
  int64_t notes = 0;  // annotations: notes and underlines
  int64_t bookmarks = 0;
  int64_t positions = 0;

  bool any() const { return notes > 0 || bookmarks > 0 || positions > 0; }
  // A count is -1 when the database could not be read.
  bool readable() const { return notes >= 0 && bookmarks >= 0 && positions >= 0; }
  // "notes 1, bookmarks 0, reading positions 2"
  std::string description() const;
};

// The unsent rows of the open database.
LXUnsentRowCounts lx_countUnsentRows(DBDatabase& database);

// Adds the open database's unsent rows to the file at `keptPath` (made with
// the user schema when missing; a kept row newer than the database's stays).
// Why the storage refused, none when the rows are safely written.
StorageFault lx_keepUnsentRows(DBDatabase& database, const std::string& keptPath);

// Puts the rows kept at `keptPath` into the open database (of a UUID, or of a
// works' position, the newer row stays) and removes the file. False, the file
// left for the next sign-in, when that could not be done; true when there was
// no file.
bool lx_restoreUnsentRows(DBDatabase& database, const std::string& keptPath);
