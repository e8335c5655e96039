/*
 * Prints a property list, or rewrites one as XML or binary, depending on the arguments that run
 * receives. Both paths parse the input into a Value first and treat a null Value as failure, so
 * convert opens no output until the input has parsed.
 */
#include <cstdio>

#include "platform/foundation/NSPropertyListSerialization.h"
#include "tools/qor/Command.h"

namespace plist_command {
namespace {

int run(const QorArguments& args);

const QorCommand kCommand{"plist", "FILE | convert xml|binary IN OUT",
                          "Print a property list as a value, or convert it to XML or binary", run};

int print(const std::string& path) {
  Ref<NSError> error;
  Value plist = NSPropertyListSerialization::propertyListWithContentsOfFile(path, nullptr, &error);
  if (plist.isNull()) {
    std::string reason = error->localizedFailureReason();
    return qorFailure(kCommand.name, path + ": " + error->localizedDescription() + (reason.empty() ? "" : " " + reason));
  }
  std::printf("%s\n", plist.description().c_str());
  return 0;
}

int convert(const std::string& formatName, const std::string& in, const std::string& out) {
  // Left unset until a name matches; an unknown name returns before it is read.
  NSPropertyListFormat format;
  if (formatName == "xml") {
    format = NSPropertyListXMLFormat_v1_0;
  } else if (formatName == "binary") {
    format = NSPropertyListBinaryFormat_v1_0;
  } else {
    return qorUsageError(kCommand);
  }
  if (out.empty()) return qorEmptyPath(kCommand.name);
  Ref<NSError> error;
  Value plist = NSPropertyListSerialization::propertyListWithContentsOfFile(in, nullptr, &error);
  if (plist.isNull()) return qorFailure(kCommand.name, in + ": " + error->localizedDescription());
  // Only an NSPOSIXErrorDomain error holds an errno in its code, which qorWriteFailure is given;
  // other failures use the error's text, or a fixed phrase when none was set.
  if (!NSPropertyListSerialization::writePropertyListToFile(plist, out, format, &error)) {
    // A value the format cannot hold is no fault of the storage.
    if (!error || error->domain() != NSPOSIXErrorDomain)
      return qorFailure(kCommand.name, out + ": " + (error ? error->localizedDescription() : "cannot be written"));
    return qorWriteFailure(kCommand.name, out, int(error->code()));
  }
  return 0;
}

int run(const QorArguments& args) {
  if (args.size() == 1) return print(args[0]);
  // The word convert counts only with four arguments: alone, it is taken as the name of a file to
  // print.
  if (args.size() == 4 && args[0] == "convert") return convert(args[1], args[2], args[3]);
  return qorUsageError(kCommand);
}

QorCommandRegistration registration(kCommand);

}  // namespace
}  // namespace plist_command
