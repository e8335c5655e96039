/*
 * Connects the reader screen's registry to the concrete navigation classes. The table of contents
 * gets a factory that wraps the screen's answers in a callbacks delegate on each call, while the
 * other aids are handed over ready made. The registry must be filled before the reader screen asks
 * for one of them.
 */
#include "reader/navigation/LXReaderNavigationRegistration.h"

#include "reader/navigation/LXReaderNavigationCallbacks.h"
#include "reader/navigation/LXReaderScreenSelectionAids.h"
#include "reader/screen/LXReaderScreenNeighbours.h"

void LXReaderNavigationRegisterReaderScreenClasses() {
  LXReaderScreenNeighbours::registerTableOfContentsClass(
      [](const Ref<LXReaderContext>& context, LXReaderTableOfContentsAnswers answers) -> Ref<UIViewController> {
        Ref<LXReaderTableOfContentsViewController> contents =
            LXReaderTableOfContentsViewController::initWithContext(context);
        // This local pointer ends with the factory call, so the controller has to retain the
        // delegate itself.
        auto callbacks = std::make_shared<LXReaderTableOfContentsCallbacks>();
        callbacks->currentPage = answers.currentPage;
        callbacks->pageNumber = answers.pageNumber;
        callbacks->select = [select = answers.select](LXReaderTableOfContentsViewController& table,
                                                      const LXReaderExternalLocation& location) {
          // The table closes only when the screen reports that it moved; a false answer or an
          // empty function leaves it open.
          if (select && select(location)) table.dismissViewControllerAnimated(true);
        };
        contents->setRetainedDelegate(callbacks);
        return contents;
      });
  LXReaderScreenNeighbours::registerSelectionMenu(LXReaderScreenSelectionMenu());
  LXReaderScreenNeighbours::registerFootnotePopover(LXReaderScreenFootnotePopover());
  LXReaderScreenNeighbours::registerMagnifier(LXReaderScreenMagnifier());
  LXReaderScreenNeighbours::registerExpandedImageViewerClass(LXReaderScreenExpandedImageViewer);
}
