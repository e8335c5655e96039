#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

class CALayer;

// One annotation as the page views see it: which stored annotation it is,
// where its text lies in the chapter and, once a page has placed its marks,
// where on that page it sits and beside which rectangle its badge goes.
// Made and read on the main thread.
class LXReaderAnnotation final : public NSObject {
  struct Token {};

 public:
  static Ref<LXReaderAnnotation> initWithAnnotationIdentifier(std::string annotationIdentifier,
                                                              LXReaderExternalLocation externalLocation);
  LXReaderAnnotation(Token, std::string annotationIdentifier, LXReaderExternalLocation externalLocation)
      : annotationIdentifier_(std::move(annotationIdentifier)), externalLocation_(externalLocation) {}

  const std::string& annotationIdentifier() const { return annotationIdentifier_; }
  const LXReaderExternalLocation& externalLocation() const { return externalLocation_; }
  // Where the text sits on the page that currently shows it; nullptr until placed.
  const Ref<VXTextSelectionMnemonicInfo>& mnemonicInfo() const { return mnemonicInfo_; }
  void setMnemonicInfo(Ref<VXTextSelectionMnemonicInfo> info) { mnemonicInfo_ = std::move(info); }
  // The rectangle of the mnemonic info that carries the badge; all ones until placed.
  uint64_t effectiveMnemonicIndex() const { return effectiveMnemonicIndex_; }
  void setEffectiveMnemonicIndex(uint64_t index) { effectiveMnemonicIndex_ = index; }

 private:
  const std::string annotationIdentifier_;
  const LXReaderExternalLocation externalLocation_;
  Ref<VXTextSelectionMnemonicInfo> mnemonicInfo_;
  uint64_t effectiveMnemonicIndex_ = LXReaderQorNotFound;
};

// The annotation a badge layer stands for, so that a tap on the badge finds it;
// kept (strongly) while the layer lives. nullptr removes it.
Ref<LXReaderAnnotation> lx_reader_annotation(const CALayer& layer);
void lx_reader_setAnnotation(CALayer& layer, Ref<LXReaderAnnotation> annotation);
