#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dispatch/Ref.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "reader/core/context/LXReaderQorPublication.h"

// The annotation sheet as the reader screen sees it: the sheet comes later, by
// route ("/annotation/add/", with "uuid" for editing a stored note), and the
// reader hands it the works for the excerpt and reads the note back once the
// user confirms. The sheet never dismisses itself on confirmation. Main thread.
class LXAnnotationSheetScreen {
 public:
  virtual ~LXAnnotationSheetScreen() = default;
  virtual void setWorksContext(const Ref<LXWorksContext>& worksContext) = 0;
  virtual const LXReaderExternalLocation& externalLocation() const = 0;
  // Whether the sheet offers the sharing bar, that is it composes a new note.
  virtual bool isComposing() const = 0;
  virtual std::string content() = 0;
  // The networks the note also goes to; 0 for a private note.
  virtual uint64_t selectedSocialSharingBarItems() = 0;
  // 1 public, 2 private.
  virtual uint64_t contentsVisibility() = 0;
  virtual void setDidFinishComposingAnnotationHandler(std::function<void()> handler) = 0;
};
