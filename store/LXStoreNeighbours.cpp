#include "store/LXStoreNeighbours.h"

#include "app/LXNeighbours.h"
#include "store/categories/LXStoreCategoryIndexViewController.h"
#include "store/categories/LXStoreCategoryListViewController.h"
#include "store/home/LXStoreAgentViewController.h"
#include "store/home/LXStoreHomeViewController.h"
#include "store/home/LXStoreIndexViewController.h"
#include "store/home/LXStoreTagListViewController.h"
#include "store/search/LXStoreSearchBar.h"
#include "store/search/LXStoreSearchViewController.h"
#include "store/works_list/LXStoreWorksListViewController.h"
#include "web/router/LXRouteScreens.h"

namespace {

template <class Screen>
void registerStoreClass() {
  if (LXNeighbours::isRegistered(Screen::kClassName)) return;
  LXNeighbours::registerClass(Screen::kClassName, [] { return Screen::create(); });
}

}  // namespace

void LXStoreRegisterNeighbours() {
  registerStoreClass<LXStoreHomeViewController>();
  registerStoreClass<LXStoreIndexViewController>();
  registerStoreClass<LXStoreColumnHomeViewController>();
  registerStoreClass<LXStoreOrvaneHomeViewController>();
  registerStoreClass<LXStoreAgentViewController>();
  registerStoreClass<LXStoreSearchViewController>();
  registerStoreClass<LXStoreCategoryListViewController>();
  registerStoreClass<LXSearchBar>();
  LXRouteScreens::registerInitializer(
      LXStoreCategoryIndexViewController::kClassName, LXStoreCategoryIndexViewController::kInitializer,
      [](const Value& arguments) -> Ref<UIViewController> {
        const Value& categoryID = arguments["categoryID"];
        if (!categoryID.isNumber()) return nullptr;
        return LXStoreCategoryIndexViewController::initWithCategoryID(categoryID.asUInt64());
      });
  LXRouteScreens::registerInitializer(
      LXStoreWorksListViewController::kClassName, LXStoreWorksListViewController::kInitializer,
      [](const Value& arguments) -> Ref<UIViewController> {
        return LXStoreWorksListViewController::initWithParameters(arguments["parameters"]);
      });
}
