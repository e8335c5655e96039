/*
 * Turns one catalogue entry into a downloadable book held in memory, using nothing but the entry's
 * fields and fixed constants. Title, author and abstract are settled first, then the list of
 * package ids and etags. One pass over that list writes each chapter as a JSON array of blocks,
 * zips it, and adds its manifest and table-of-contents entries beside the bytes, so the three stay
 * in step. No state is kept between calls.
 */
#include "tools/publisher/MadeUpWorksContent.h"

#include <string>
#include <utility>
#include <vector>

#include "net/shared/HVKDigest.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/publisher/StoredZip.h"

namespace {

// The sample book's fixed time, so that a made-up book never changes between runs.
constexpr const char* kPublishTime = "2020-01-01T00:00:00Z";
// Shared by the heading block of every chapter and by the table of contents, which finds a heading
// by this id. Change it in one place only and the contents would point at nothing.
constexpr uint64_t kHeadlineParagraphID = 110;
constexpr uint64_t kPackageIDFactor = 1000;

Value number(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

// A value that is missing, not a string or empty gives the fallback.
std::string textOf(const Value& works, const char* key, const std::string& otherwise) {
  const std::string* text = works[key].stringIf();
  return text && !text->empty() ? *text : otherwise;
}

// Body text is an array of runs, here a single one under "content", whereas the title, author and
// heading blocks carry "text" as a plain string.
Value paragraph(uint64_t id, const std::string& text) {
  return Value::dictionary({{"type", "paragraph"},
                            {"id", number(id)},
                            {"data", Value::dictionary({{"text", Value::array({Value::dictionary({{"content", text}})})}})}});
}

// One chapter: the title page's two lines before the first chapter only, its
// heading, and a few sentences.
std::string chapterDocument(const std::string& title, const std::string& author, const std::string& heading,
                            const std::string& abstract, bool first) {
  Value blocks = Value::Array();
  if (first) {
    Value titleLine = Value::dictionary(
        {{"type", "paragraph"}, {"id", number(101)}, {"data", Value::dictionary({{"text", title}, {"style", Value::array({"title"})}})}});
    Value authorLine = Value::dictionary(
        {{"type", "paragraph"}, {"id", number(102)}, {"data", Value::dictionary({{"text", author}, {"style", Value::array({"author"})}})}});
    blocks.append(Value::dictionary({{"type", "container"},
                                     {"id", number(100)},
                                     {"data", Value::dictionary({{"paragraphs", Value::array({titleLine, authorLine})}})}}));
  }
  blocks.append(Value::dictionary({{"type", "headline"},
                                   {"id", number(kHeadlineParagraphID)},
                                   {"data", Value::dictionary({{"level", number(1)}, {"text", heading}})}}));
  blocks.append(paragraph(111, abstract));
  blocks.append(paragraph(112, "The morning came in grey over the water, and the town woke slowly: a shutter, a "
                               "cart on the cobbles, a kettle somewhere behind a window. By noon the light had "
                               "turned, and the story of " + title + " began in earnest."));
  // If serialization fails the chapter becomes an empty block list, so the zip still holds valid
  // JSON.
  return NSJSONSerialization::dataWithJSONObject(blocks).value_or("[]");
}

}  // namespace

DownloadRoutes::WorksContent madeUpWorksContent(const Value& works) {
  const uint64_t worksID = works["id"].asUInt64();
  const std::string title = textOf(works, "title", "Works " + std::to_string(worksID));
  const std::string author = textOf(works, "author", "Anonymous");
  const std::string abstract = textOf(works, "abstract", "A short book of the publisher's catalogue.");

  // The packages the works names, so that its sales and etags agree with the download.
  std::vector<std::pair<uint64_t, std::string>> listed;
  // Entries whose id reads as 0 are dropped, and a "packages" that is no array counts as empty.
  for (const Value& package : works["packages"].arrayIf() ? works["packages"].arrayItems() : Value::Array())
    if (package["id"].asUInt64() != 0) listed.emplace_back(package["id"].asUInt64(), textOf(package, "etag", ""));
  // Works 7 without usable packages gets the single package 7 * 1000 + 1 = 7001; its blank etag is
  // filled in below.
  if (listed.empty()) listed.emplace_back(worksID * kPackageIDFactor + 1, "");

  DownloadRoutes::WorksContent content;
  Value packages = Value::Array();
  Value toc = Value::Array();
  for (size_t i = 0; i < listed.size(); ++i) {
    const auto& [packageID, etag] = listed[i];
    const std::string heading = "Chapter " + std::to_string(i + 1);
    std::string zip = storedZip({{"content", chapterDocument(title, author, heading, abstract, i == 0)}});
    // A listed etag is kept as it stands. Otherwise it comes from the zip's own hash, so it
    // changes with the bytes; this has to happen before the zip is moved away below.
    packages.append(Value::dictionary(
        {{"id", number(packageID)},
         {"etag", etag.empty() ? "made-" + hvk_sha256(zip).substr(0, 16) : etag},
         {"payload", Value::dictionary({{"title", heading}, {"abstract", abstract}, {"publish_time", kPublishTime}})}}));
    // Paragraph ids repeat from chapter to chapter, so an entry needs the package id as well to
    // name one heading.
    toc.append(Value::dictionary({{"package_id", number(packageID)},
                                  {"paragraph_id", number(kHeadlineParagraphID)},
                                  {"title", heading},
                                  {"level", number(1)}}));
    content.packages[packageID] = std::move(zip);
  }
  content.manifest = Value::dictionary({{"title", title},
                                        {"author", author},
                                        {"language", "en"},
                                        {"root_kind", works["root_kind"].isNumber() ? works["root_kind"] : number(1)},
                                        {"identities", works["identities"].isNumber() ? works["identities"] : number(0)},
                                        {"has_owned", true},
                                        {"is_partial", false},
                                        {"packages", packages},
                                        {"toc", toc}});
  // Without a subtitle the key is left out rather than set to null.
  if (const std::string* subtitle = works["subtitle"].stringIf()) content.manifest.set("subtitle", *subtitle);
  return content;
}
