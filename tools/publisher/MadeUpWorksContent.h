#pragma once

#include "platform/foundation/Value.h"
#include "tools/publisher/DownloadRoutes.h"

// A small real book for a works of the catalogue that has no content of its
// own, so that every works the server sells downloads and opens: a manifest in
// the sample book's form under the works' own title, author and kinds, and one
// chapter package per package the works lists (keeping its id and etag), or
// one package numbered <works id>001 when it lists none. Each chapter is a zip
// whose "content" opens with the title and the author. The same works makes
// the same bytes on every start.
DownloadRoutes::WorksContent madeUpWorksContent(const Value& works);
