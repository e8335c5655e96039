/*
 * Builds the inputs that reader tests read and records what comes out as text they can compare.
 * Zip packages are written byte by byte, wrapped in chapter records, and parser calls and entity
 * nodes become one line each. writeStoredZip supplies the package that chapterWithContent points
 * its LXChapter at; TraceDelegate::add is the one way into the trace. ReaderLogCapture and
 * ScopedUserFiles change shared singletons for as long as they live, so they must be made before
 * the code under test runs.
 */
#include "tests/reader/core/ChapterFixtures.h"

#include <zlib.h>

#include <cstdio>
#include <sstream>

#include "foundation/HVKLogger.h"
#include "tests/support/LocalUserRuntime.h"

namespace {

// Low byte first, since zip fields are little-endian whatever the host: 0x0314 is written as 14
// 03.
void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" signature of a local
// header.
void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value & 0xFFFF));
  put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

// One walk fills two buffers: file gets each local header with its name and bytes, directory gets
// the matching central records, which are appended after the last entry. There are no Zip64
// records, so sizes and offsets must fit 32 bits, and name lengths and the entry count 16.
void writeStoredZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string file, directory;
  for (const auto& [name, bytes] : entries) {
    uint32_t crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                 static_cast<uInt>(bytes.size())));
    // Taken before the header is appended, so it is where this entry's local header begins; the
    // first entry gets 0.
    uint32_t offset = static_cast<uint32_t>(file.size());
    bool isDirectory = !name.empty() && name.back() == '/';
    put32(file, 0x04034b50);
    put16(file, 20);
    put16(file, 0x0800);  // UTF-8 names
    // Method 0 is stored: the bytes follow as they are, so the two sizes below are the same
    // number.
    put16(file, 0);
    put16(file, 0);
    // A fixed date instead of the clock, so the same entries give the same bytes in each run.
    put16(file, 0x21);
    put32(file, crc);
    put32(file, static_cast<uint32_t>(bytes.size()));
    put32(file, static_cast<uint32_t>(bytes.size()));
    put16(file, static_cast<uint16_t>(name.size()));
    put16(file, 0);
    file += name;
    file += bytes;

    put32(directory, 0x02014b50);
    put16(directory, 0x0314);  // made by Unix
    put16(directory, 20);
    put16(directory, 0x0800);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, static_cast<uint32_t>(bytes.size()));
    put32(directory, static_cast<uint32_t>(bytes.size()));
    put16(directory, static_cast<uint16_t>(name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    // For a Unix maker the upper 16 bits hold the file mode, hence the shift; only a name ending
    // in a slash gets the directory mode.
    put32(directory, (isDirectory ? 040755u : 0100644u) << 16);
    put32(directory, offset);
    directory += name;
  }
  // Must be read before the directory is appended, since the end record points at its first byte.
  uint32_t directoryOffset = static_cast<uint32_t>(file.size());
  file += directory;
  put32(file, 0x06054b50);
  put16(file, 0);
  put16(file, 0);
  // Written twice, as the count on this disk and in the whole archive, which agree in a one-part
  // zip.
  put16(file, static_cast<uint16_t>(entries.size()));
  put16(file, static_cast<uint16_t>(entries.size()));
  put32(file, static_cast<uint32_t>(directory.size()));
  put32(file, directoryOffset);
  put16(file, 0);
  writeTextFile(path, file);
}

Ref<LXChapter> chapterWithContent(const TempDir& dir, const std::string& document,
                                  std::vector<std::pair<std::string, std::string>> moreEntries) {
  // Shared by the whole process, so two chapters made in one directory never overwrite each
  // other's package.
  static int counter = 0;
  std::string path = dir.file("package-" + std::to_string(counter++) + ".zip");
  moreEntries.insert(moreEntries.begin(), {"content", document});
  writeStoredZip(path, moreEntries);
  // Each record gets the same IDs, so chapters from two calls differ only in their package path.
  // No cache directory is set here.
  Ref<LXChapter> chapter = LXChapter::initWithWorksID(1, 2);
  chapter->setPackagePath(path);
  return chapter;
}

void TraceDelegate::chapterParserDidStartBlock(LXReaderQorChapterParser* parser, LXReaderQorChapterBlockType type,
                                               uint64_t blockID, LXReaderQorChapterBlockFormat format,
                                               const Ref<const Value>& blockInfo) {
  std::ostringstream line;
  line << "start-block type=" << type << " id=";
  if (blockID == LXReaderQorNotFound)
    line << "none";
  else
    line << blockID;
  // std::hex stays set on a stream, so std::dec is needed before anything else is written.
  line << " format=0x" << std::hex << format << std::dec << " info=";
  // A missing info and an empty one read differently: "nil" and "{}".
  if (!blockInfo) {
    line << "nil";
  } else {
    line << "{";
    bool first = true;
    for (const auto& [key, value] : blockInfo->dictionaryItems()) {
      line << (first ? "" : ", ") << key << "=" << value.description();
      first = false;
    }
    line << "}";
  }
  add(parser, line.str());
}

void TraceDelegate::chapterParserFoundText(LXReaderQorChapterParser* parser, const std::string& text,
                                           LXReaderQorChapterTextKind kind) {
  std::ostringstream line;
  line << "text \"" << text << "\" kind=0x" << std::hex << kind;
  add(parser, line.str());
}

void TraceDelegate::add(LXReaderQorChapterParser* parser, std::string line) {
  // Stored before the hook runs, so afterCall already finds this call in lines. The hook is handed
  // the local string, not the element, and may therefore change the vector.
  lines.push_back(line);
  if (afterCall) afterCall(parser, line);
}

// dir_ is declared before path_, so the directory exists when the path is formed.
ReaderLogCapture::ReaderLogCapture() : path_(dir_.file("log.txt")) {
  HVKLogger::sharedLogger()->addFileWithPath(path_);
}

// The logger lets go of the file before dir_ is destroyed.
ReaderLogCapture::~ReaderLogCapture() { HVKLogger::sharedLogger()->removeFileWithPath(path_); }

std::vector<std::string> ReaderLogCapture::warnings() const {
  std::vector<std::string> messages;
  std::istringstream text(readTextFile(path_));
  std::string line;
  const std::string marker = "<Warning>: ";
  while (std::getline(text, line)) {
    // Keeps what follows the marker on the same line; a message with a line break in it yields its
    // first line only.
    size_t at = line.find(marker);
    if (at != std::string::npos) messages.push_back(line.substr(at + marker.size()));
  }
  return messages;
}

bool ReaderLogCapture::contains(const std::string& fragment) const {
  return readTextFile(path_).find(fragment) != std::string::npos;
}

#include "engine/model/Entity.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/Unicode.h"

namespace {

using namespace veltrix::model;

QOR_BEGIN_IGNORING_GCC_BUG_105651
std::string classesText(const EntityContentNode& node, const ClassNames& names) {
  (void)node;
  // Names a and b give "[a,b]"; no names give "[]".
  std::string text = "[";
  for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + std::string(view_of(names[i]));
  return text + "]";
}
QOR_END_IGNORING_GCC_BUG_105651

void describeNode(const EntityContentNode& node, std::u16string_view text, int depth,
                  std::vector<std::string>& lines) {
  std::ostringstream line;
  line << std::string(2 * depth, ' ');
  switch (node.kind()) {
    case EntityContentKind::Text:
    case EntityContentKind::LaTeX: {
      // The range counts UTF-16 units of the whole entity's text, so the cut comes before the
      // conversion to UTF-8.
      const CharacterRange* range = range_of(node);
      line << (node.kind() == EntityContentKind::Text ? "text " : "latex ") << classesText(node, node.class_names)
           << " \"" << utf16ToUtf8(text.substr(range->location, range->length)) << "\"";
      lines.push_back(line.str());
      return;
    }
    case EntityContentKind::Image: {
      const auto& image = static_cast<const EntityImageNode&>(node);
      line << (node.display() == EntityDisplay::Block ? "image " : "inline-image ")
           << classesText(node, node.class_names) << " key " << view_of(image.image_key) << " " << image.width << "x"
           << image.height;
      if (node.display() == EntityDisplay::Block) {
        line << " multiple " << image.max_size_multiple[0] << "," << image.max_size_multiple[1] << " layout "
             << image.caption_layout << " caption " << classesText(node, image.caption_class_names);
      }
      if (node.block_id != kNone) line << " block " << node.block_id;
      lines.push_back(line.str());
      for (const auto& caption : image.captions) describeNode(*caption, text, depth + 1, lines);
      return;
    }
    // Any other kind is written as a paragraph and must have a child list, which is dereferenced
    // unchecked.
    default:
      line << "paragraph " << classesText(node, node.class_names);
      if (node.block_id != kNone) line << " block " << node.block_id;
      lines.push_back(line.str());
      for (const auto& child : *children_of(node)) describeNode(*child, text, depth + 1, lines);
  }
}

}  // namespace

std::vector<std::string> describeEntity(veltrix::model::Entity& entity) {
  std::vector<std::string> lines;
  // The view borrows these units, so whole stays in scope for the entire walk.
  Entity::Text whole = entity.text();
  std::u16string_view text(whole.units, whole.length);
  for (uint64_t i = 0; i < entity.paragraph_count(); ++i) describeNode(*entity.paragraph(i), text, 0, lines);
  return lines;
}

#include <filesystem>

#include "app/LXAppContext.h"
#include "data/LXWorks.h"

// Clearing the runtime gives the context a fresh file manager rooted in this app home.
ScopedUserFiles::ScopedUserFiles(uint64_t userID) {
  LXAppContext::sharedContext()->clearUserRuntime();
  files_ = LXAppContext::sharedContext()->fileManager();
  files_->router()->setUserID(userID);
}

// This body runs before home_ is destroyed, so the runtime goes while its app home still stands.
ScopedUserFiles::~ScopedUserFiles() { LXAppContext::sharedContext()->clearUserRuntime(); }

void ScopedUserFiles::installManifest(uint64_t worksID, const std::string& manifest) const {
  std::filesystem::create_directories(*files_->router()->pathForWorksID(worksID));
  writeTextFile(*files_->router()->manifestPathForWorksID(worksID), manifest);
  // Comes after the write, so that a works told to bootstrap again finds the new manifest.
  if (Ref<LXWorks> works = LXWorks::worksIfCachedWithID(worksID)) works->setNeedsBootstrap();
}
