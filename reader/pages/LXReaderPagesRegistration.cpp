#include "reader/pages/LXReaderPagesRegistration.h"

#include "reader/pages/LXReaderProgressivelyLoadingView.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

void LXReaderPagesRegisterReaderScreenClasses() {
  LXReaderScreenNeighbours::registerProgressivelyLoadingViewClass(
      [](CGRect frame) -> Ref<LXReaderProgressivelyLoadingViewInterface> {
        return LXReaderProgressivelyLoadingView::create(frame);
      });
}
