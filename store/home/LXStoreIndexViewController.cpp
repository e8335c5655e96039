#include "store/home/LXStoreIndexViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "net/shared/HVKJSONSerialization.h"
#include "shell/root/LXRootViewController.h"

Ref<LXStoreIndexViewController> LXStoreIndexViewController::create() {
  auto screen = std::make_shared<LXStoreIndexViewController>();
  // The bar's button holds the screen weakly, so it waits for the screen's owner.
  screen->setLeftItem(LXBarViewControllerLeftItemPlainGoBack);
  return screen;
}

LXStoreIndexViewController::LXStoreIndexViewController() = default;

void LXStoreIndexViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  storeIndexName_.reset();
  if (!params) return;
  Value first = params->dictionaryByRemovingMultipleValues();
  if (const std::string* text = first["name"].stringIf()) storeIndexName_ = *text;
}

std::string LXStoreIndexViewController::lx_screenName() const {
  if (!storeIndexName_ || storeIndexName_->empty()) return "StoreIndex";
  return "StoreIndex:" + *storeIndexName_;
}

void LXStoreIndexViewController::webErrorViewDidSelectShelfButton(LXWebErrorView&) {
  if (auto root = lx_rootViewController(*this)) root->openShelf();
}

void LXStoreIndexViewController::loadView() {
  LXWebViewController::loadView();
  webView()->defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<LXStoreIndexViewController>()));
}

void LXStoreIndexViewController::_lx_reloadData() {
  auto webView = this->webView();
  if (!webView) return;
  webView->showLoadingView();
  Weak<LXStoreIndexViewController> weakSelf = selfAs<LXStoreIndexViewController>();
  auto completion = [weakSelf](const std::optional<std::string>& title, const Value& sections) {
    auto self = weakSelf.lock();
    if (!self || !self->webView()) return;
    if (!sections.isArray()) {
      self->webView()->showErrorView();
      return;
    }
    std::string worksURI = self->router()->uriWithRoute(
        "/profile/", Value::dictionary({{"worksID", "works_id"}, {"title", "works_title"}}));
    self->setBarTitle(title.value_or(""));
    self->webView()->loadTemplateWithResource(_lx_templateName());
    std::string script = "window.works_uri='" + stringAsJSONParameter(worksURI) + "';renderSections('" +
                         stringAsJSONParameter(hvk_JSONString(sections).value_or("[]")) + "');";
    self->evaluatedScripts_.push_back(script);
    self->webView()->eval(script);
  };
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!storeIndexName_ || storeIndexName_->empty() || !session) {
    completion(std::nullopt, Value());
    return;
  }
  Teleport::loadStoreHomeWithName(
      session, *storeIndexName_, LXAPICachePolicyCacheElseNetwork,
      [weakSelf, completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (!weakSelf.lock()) return;
        const Value* sections = reply.isDictionary() ? reply.find("widget_list") : nullptr;
        const Value* title = reply.isDictionary() ? reply.find("title") : nullptr;
        if (!sections || !sections->isArray()) return completion(std::nullopt, Value());
        completion(title && title->isString() ? std::optional<std::string>(title->string()) : std::nullopt, *sections);
      },
      [weakSelf, completion](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (!weakSelf.lock()) return;
        completion(std::nullopt, Value());
      });
}
