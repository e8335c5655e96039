/*
 * Converts property lists between Value and files. Both typed readers go through one helper that
 * loads the whole file into memory and parses it, then they check the kind of the root. The writer
 * either serialises first and replaces the file, or opens the target and writes the serialised
 * bytes to it.
 */
#include "foundation/ZKPropertyListSerialization.h"

#include <cerrno>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSStream.h"

namespace {

bool isOpenOrOpening(NSStreamStatus status) { return status == NSStreamStatusOpen || status == NSStreamStatusOpening; }

Value readPropertyList(const std::string& path, uint64_t options, NSPropertyListFormat* format, Ref<NSError>* error) {
  Ref<NSInputStream> stream = NSInputStream::inputStreamWithFileAtPath(path);
  if (!stream) return {};
  stream->open();
  if (!isOpenOrOpening(stream->streamStatus())) {
    if (error) *error = stream->streamError();
    return {};
  }
  MutableData bytes;
  uint8_t buffer[16384];
  // A positive count is data, 0 the end of the file and a negative count a failure. With full
  // reads, 40000 bytes arrive as 16384, 16384 and 7232.
  int64_t n;
  while ((n = stream->read(buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  // Bytes read before the failure are dropped, so a truncated list is never parsed.
  if (n < 0) {
    if (error) *error = stream->streamError();
    stream->close();
    return {};
  }
  stream->close();
  return NSPropertyListSerialization::propertyListWithData(bytes.freeze(), options, format, error);
}

}  // namespace

bool zk_isValidPropertyListForFormat(const Value& plist, NSPropertyListFormat format) {
  return NSPropertyListSerialization::propertyListIsValidForFormat(plist, format);
}

bool zk_writeToPropertyListAtPath(const Value& plist, const std::string& path, bool atomically, uint64_t options,
                                  NSPropertyListFormat format, Ref<NSError>* error) {
  if (atomically) {
    // A unique temporary name, so two writers of one path in the same second
    // never share a temporary file.
    Data bytes = NSPropertyListSerialization::dataWithPropertyList(plist, format, options, error);
    // Empty bytes mean serialisation failed; the target has not been touched yet.
    if (bytes.empty()) return false;
    if (writeFileAtomically(path, bytes.bytes(), bytes.size())) return true;
    // EIO stands in when errno is 0, so the error never carries a success code.
    if (error) *error = NSError::posix(errno ? errno : EIO, path);
    return false;
  }

  Ref<NSOutputStream> stream = NSOutputStream::outputStreamToFileAtPath(path, false);
  if (!stream) return false;
  stream->open();
  if (!isOpenOrOpening(stream->streamStatus())) {
    if (error) *error = stream->streamError();
    return false;
  }
  Data bytes = NSPropertyListSerialization::dataWithPropertyList(plist, format, options, error);
  // A short write counts as failure.
  bool written = !bytes.empty() && stream->write(bytes.bytes(), bytes.size()) == static_cast<int64_t>(bytes.size());
  // With empty bytes the serialiser has already had its chance to fill `error`, so the stream's
  // error must not replace it.
  if (!written && !bytes.empty() && error) *error = stream->streamError();
  stream->close();
  return written;
}

Value zk_dictionaryWithPropertyListAtPath(const std::string& path, uint64_t options, NSPropertyListFormat* format,
                                          Ref<NSError>* error) {
  Value plist = readPropertyList(path, options, format, error);
  // A failed read gives a null Value, which fails this check too.
  return plist.isDictionary() ? plist : Value();
}

Value zk_arrayWithPropertyListAtPath(const std::string& path, uint64_t options, NSPropertyListFormat* format,
                                     Ref<NSError>* error) {
  Value plist = readPropertyList(path, options, format, error);
  return plist.isArray() ? plist : Value();
}
