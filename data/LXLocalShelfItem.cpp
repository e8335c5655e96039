/*
 * Binds the shelf item's fields to the columns of its table and gives a fresh item its starting
 * values.
 */
#include "data/LXLocalShelfItem.h"

const DBTable& LXLocalShelfItem::table() {
  using I = LXLocalShelfItem;
  // Built on the first call and kept for good, so its address can serve as the object that row
  // notifications are filtered by.
  static const DBTable* table = makeDBTable<I>(
      "LXLocalShelfItem",
      {dbColumn("publicationID", &I::publicationID_), dbColumn("state", &I::state_),
       dbColumn("creationDate", &I::creationDate_), dbColumn("modificationDate", &I::modificationDate_),
       dbColumn("accessDate", &I::accessDate_), dbColumn("title", &I::title_), dbColumn("coverURL", &I::coverURL_),
       dbColumn("sample", &I::sample_), dbColumn("descriptiveIndexingText", &I::descriptiveIndexingText_),
       dbColumn("readingProgressPercentage", &I::readingProgressPercentage_)});
  return *table;
}

// Writes the fields directly, so observers hear nothing; publicationID_ stays, being the key the
// item was made with.
void LXLocalShelfItem::resetAsNew(Date now) {
  state_ = LXLocalShelfItemStatePending;
  creationDate_ = now;
  modificationDate_.reset();
  accessDate_.reset();
  title_.reset();
  coverURL_.reset();
  sample_ = false;
  descriptiveIndexingText_.clear();
  readingProgressPercentage_.reset();
}
