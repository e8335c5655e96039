#pragma once

#include <string>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

// Shapes and text the kit's own controls draw themselves with.
namespace uicontrol_drawing {

void fillRoundedRect(CGContext& context, CGRect rect, double radius, const CGColor& color);
// A line of `width` along the inside of the rounded rectangle.
void strokeRoundedRect(CGContext& context, CGRect rect, double radius, double width, const CGColor& color);
// One line of text centred in the rectangle.
void drawCenteredText(const std::string& text, CGRect rect, const Ref<UIFont>& font, const CGColor& color);
// A white knob with a soft shadow, as switches and sliders have.
void drawKnob(CGContext& context, CGRect rect, const CGColor& fill);
// The spinner: twelve spokes around the centre, brightest at `phase` (0...11).
void drawSpinner(CGContext& context, CGPoint center, double radius, const CGColor& color, int phase);

}  // namespace uicontrol_drawing
