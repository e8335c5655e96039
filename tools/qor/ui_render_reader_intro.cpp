// `qor ui-render reader-intro`: the introduction a first reading session
// shows, over the demo page of the sample book.
#include "reader/screen/LXExtendedReaderIntroductionView.h"
#include "tools/qor/UiRenderDemos.h"

Ref<UIWindow> readerIntroDemo(bool dark, std::string& error) {
  Ref<UIWindow> window = readerPageDemo(false, error, dark);
  if (!window || window->subviews().empty()) return nullptr;
  // Over the page view, as the reader lays it over its own view.
  LXExtendedReaderIntroductionView::installInView(*window->subviews().front(), dark ? 1 : 0);
  window->layoutIfNeeded();
  return window;
}
