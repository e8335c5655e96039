#include "reader/pages/LXReaderPagesRegistration.h"

#include "reader/pages/LXReaderControlCenter.h"
#include "reader/pages/LXReaderProgressivelyLoadingView.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

void LXReaderPagesRegisterReaderScreenClasses() {
  LXReaderScreenNeighbours::registerControlCenterClass([](CGRect frame) -> Ref<LXReaderControlCenterInterface> {
    return LXReaderControlCenter::create(frame);
  });
  LXReaderScreenNeighbours::registerProgressivelyLoadingViewClass(
      [](CGRect frame) -> Ref<LXReaderProgressivelyLoadingViewInterface> {
        return LXReaderProgressivelyLoadingView::create(frame);
      });
}
