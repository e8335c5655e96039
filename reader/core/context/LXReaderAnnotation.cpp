/*
 * Creates annotations and attaches them to badge layers through a per-layer tag record, which
 * holds a strong reference until another annotation or nullptr replaces it.
 */
#include "reader/core/context/LXReaderAnnotation.h"

#include "platform/uikit/CALayer.h"
#include "reader/core/context/LXReaderObjectTags.h"

namespace {

struct LayerTags {
  Ref<LXReaderAnnotation> annotation;
};

}  // namespace

Ref<LXReaderAnnotation> LXReaderAnnotation::initWithAnnotationIdentifier(std::string annotationIdentifier,
                                                                         LXReaderExternalLocation externalLocation) {
  // make_shared needs a public constructor; outside code cannot name the private Token, which
  // steers creation through here.
  return std::make_shared<LXReaderAnnotation>(Token{}, std::move(annotationIdentifier), externalLocation);
}

Ref<LXReaderAnnotation> lx_reader_annotation(const CALayer& layer) {
  return LXReaderObjectTags<LayerTags>::get(layer).annotation;
}

void lx_reader_setAnnotation(CALayer& layer, Ref<LXReaderAnnotation> annotation) {
  // Released outside the table's lock: it may be the annotation's last reference.
  Ref<LXReaderAnnotation> previous;
  // Both moves happen within one update, so the old annotation passes to the local without a gap.
  LXReaderObjectTags<LayerTags>::update(layer, [&](LayerTags& tags) {
    previous = std::move(tags.annotation);
    tags.annotation = std::move(annotation);
  });
}
