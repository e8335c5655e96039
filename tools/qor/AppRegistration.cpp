/*
 * Registers the app's classes and reports which class answers for each registered name. One entry
 * point registers the libraries' neighbours together with the user's local data, the other
 * prepares the app entry and the reader's screens; the app driver calls the latter before it
 * launches the delegate. The table then asks three registries in turn, gathers their answers as
 * rows of one shape, and prints and counts them. It reads the registries as they stand at the
 * call, so registration has to come first.
 */
#include "tools/qor/AppRegistration.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "account/LXAccountNeighbours.h"
#include "app/LXNeighbours.h"
#include "commerce/LXCommerceNeighbours.h"
#include "data/LXLocalUserRuntime.h"
#include "feedback/LXFeedbackNeighbours.h"
#include "gifts/LXGiftsNeighbours.h"
#include "library/LXPurchasedViewController.h"
#include "notes/LXNotesNeighbours.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "reader/navigation/LXReaderNavigationRegistration.h"
#include "reader/pages/LXReaderPagesRegistration.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "reader/screen/LXReaderScreenNeighbours.h"
#include "shell/app/LXAppMain.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "social/LXSocialNeighbours.h"
#include "store/LXStoreNeighbours.h"
#include "web/router/LXRouteScreens.h"
#include "web/router/LXWebNeighbours.h"

namespace app_registration {
namespace {

constexpr const char* kPlaceholder = "placeholder";

// Controllers and views name themselves through className(); other objects fall back to their C++
// type name, cut after the last "::", so "app::Foo" gives "Foo". A null object gives "nothing", a
// word the table's count looks for.
std::string classOf(const Ref<NSObject>& object) {
  if (!object) return "nothing";
  if (auto* controller = dynamic_cast<UIViewController*>(object.get())) return controller->className();
  if (auto* view = dynamic_cast<UIView*>(object.get())) return view->className();
  std::string name;
  // typeid on a reference to a polymorphic object yields its runtime class, not NSObject.
  const NSObject& made = *object;
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(made).name(), nullptr, nullptr, &status);
  name = status == 0 && demangled ? demangled : typeid(made).name();
  // The demangler allocates its result with malloc, so it is freed here, after name has taken its
  // copy; on failure the pointer is null and free does nothing.
  std::free(demangled);
  // Namespaces (an anonymous one among them) are not part of the name.
  if (size_t colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace
}  // namespace app_registration

void qorRegisterLibraries() {
  // As the app does at start: a signed-in context builds the user's local data.
  LXLocalUserRuntime::registerWithAppContext();
  LXNotesRegisterNeighbours();
  LXWebRegisterNeighbours();
  LXSocialRegisterNeighbours();
  LXStoreRegisterNeighbours();
  LXLibraryRegisterNeighbours();
  LXAccountRegisterNeighbours();
  LXFeedbackRegisterNeighbours();
  LXCommerceRegisterNeighbours();
  LXGiftsRegisterNeighbours();
}

void qorRegisterApp() {
  LXAppPrepareEntry();
  LXReaderPagesRegisterReaderScreenClasses();
  LXReaderNavigationRegisterReaderScreenClasses();
  LXExtendedReaderViewController::registerWithRouter();
  LXNeighbours::setStandInsLoud(true);
}

int qorPrintNeighbourTable() {
  using namespace app_registration;
  struct Row {
    std::string registry, name, answer;
  };
  std::vector<Row> rows;
  for (const std::string& name : LXNeighbours::classNames()) {
    std::string answer;
    if (LXNeighbours::isStandIn(name))
      answer = kPlaceholder;
    else
      answer = classOf(LXNeighbours::make(name));
    rows.push_back({"neighbours", name, answer});
  }
  for (const auto& [name, answer] : LXReaderScreenNeighbours::answers()) rows.push_back({"reader screen", name, answer});
  for (const LXRouteScreens::Entry& entry : LXRouteScreens::entries())
    rows.push_back({"route screens", entry.className + " " + entry.initializer,
                    entry.standIn ? kPlaceholder : entry.className});
  // Counts null answers as well as placeholders: rows answering "placeholder", "nothing" and "Foo"
  // give 2. The caller gets this number back, so 0 means that neither turned up.
  int unexpected = 0;
  for (const Row& row : rows)
    if (row.answer == kPlaceholder || row.answer == "nothing") ++unexpected;
  std::printf("%-14s %-58s  %s\n", "REGISTRY", "CLASS", "ANSWERED BY");
  for (const Row& row : rows) std::printf("%-14s %-58s  %s\n", row.registry.c_str(), row.name.c_str(), row.answer.c_str());
  std::printf("%zu names, %d answered by a stand-in\n", rows.size(), unexpected);
  std::fflush(stdout);
  return unexpected;
}
