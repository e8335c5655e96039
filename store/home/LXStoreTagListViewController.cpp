#include "store/home/LXStoreTagListViewController.h"

#include "app/LXAppContext.h"
#include "net/shared/HVKJSONSerialization.h"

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
        self->webView()->loadTemplateWithResource("tag-list");
        std::string script = "renderSections('" + stringAsJSONParameter(hvk_JSONString(reply).value_or("null")) + "');";
        self->evaluatedScripts_.push_back(script);
        self->webView()->eval(script);
      },
      [self](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (self->webView()) self->webView()->showErrorView();
      });
}
