#include "store/home/LXStoreTagListViewController.h"

#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "foundation/HVKLogger.h"
#include "net/shared/HVKJSONSerialization.h"
#include "store/home/LXStoreHomeManager.h"

namespace {

// The sections the page draws: the reply itself or its "tags" (or another
// name the page reads), every one an object. A reply of another shape would
// draw an empty page where the server failed.
bool tagListIsReadable(const Value& reply) {
  const Value* sections = &reply;
  if (reply.isDictionary()) {
    sections = nullptr;
    for (const char* key : {"tags", "widget_list", "sections"})
      if (const Value* found = reply.find(key); found && found->isArray()) sections = found;
  }
  if (!sections || !sections->isArray()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "The section page reply holds no list of sections.");
    return false;
  }
  return lx_checkReplyRows(*sections, kLXStoreSectionFields, "Section").whole();
}

}  // namespace

LXStoreTagListViewController::LXStoreTagListViewController(std::string pageName, const std::string& title)
    : pageName_(std::move(pageName)) {
  setBarTitle(title);
}

void LXStoreTagListViewController::reloadData() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    if (webView()) webView()->showErrorView();
    return;
  }
  Ref<LXStoreTagListViewController> self = selfAs<LXStoreTagListViewController>();
  session->GET(
      "page_meta", Value::dictionary({{"name", pageName_}}),
      [self](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (!self->webView()) return;
        if (!tagListIsReadable(reply)) return self->webView()->showErrorView();
        self->webView()->loadTemplateWithResource("tag-list");
        std::string script = "renderSections('" + stringAsJSONParameter(hvk_JSONString(reply).value_or("null")) + "');";
        self->evaluatedScripts_.push_back(script);
        self->webView()->eval(script);
      },
      [self](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (self->webView()) self->webView()->showErrorView();
      });
}

void LXStoreTagListViewController::loadView() {
  LXWebViewController::loadView();
  webView()->defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<LXStoreTagListViewController>()));
}

void LXStoreTagListViewController::webErrorViewDidSelectRefreshButton(LXWebErrorView&) {
  if (!webView()) return;
  // The spinner takes the error's place while the page is asked for again.
  webView()->dismissErrorView();
  webView()->showLoadingView();
  reloadData();
}
