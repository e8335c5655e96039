/*
 * Fills the fields of a WeChat message from the server's model; an installed works is first
 * converted to that model, then its page and cover addresses are replaced by its own.
 */
#include "data/LXWeixinWorks.h"

std::optional<LXWeixinWorks> lx_weixinWorks(const Ref<LXWorks>& works) {
  Ref<LXJSONWorks> model = works ? LXJSONWorks::instanceFromLXWorks(works) : nullptr;
  if (!model) return std::nullopt;
  LXWeixinWorks fields = lx_weixinWorks(*model);
  // An installed works lives at its own address; its manifest names its cover.
  fields.webpageURL = works->url();
  fields.coverURL = works->coverURL().value_or("");
  return fields;
}

LXWeixinWorks lx_weixinWorks(const LXJSONWorks& works) {
  LXWeixinWorks fields;
  fields.title = works.title;
  fields.subtitle = works.subtitle.value_or("");
  fields.author = works.author.value_or("");
  fields.translator = works.translator.value_or("");
  // With rootKind 0 the publisher stays empty, even when the model names one.
  if (works.rootKind != 0) fields.publisher = works.publisher.value_or("");
  fields.webpageURL = works.worksURL();
  fields.coverURL = works.coverURL.value_or("");
  return fields;
}
