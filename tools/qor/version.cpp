/*
 * A static registration ties the version command to a function printing one fixed line.
 */
#include <cstdio>

#include "tools/qor/Command.h"

namespace version_command {
namespace {

int run(const QorArguments&) {
  std::printf("qor 0.1\n");
  return 0;
}

QorCommandRegistration registration({"version", "", "Print the version of qor", run});

}  // namespace
}  // namespace version_command
