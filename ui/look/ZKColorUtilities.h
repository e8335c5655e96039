#pragma once

#include <functional>

#include "platform/uikit/UIColor.h"

using ZKColorComponentsModifier = std::function<void(double* first, double* second, double* third, double* alpha)>;

double zk_alphaComponent(const UIColor& color);
// Alpha below the double epsilon.
bool zk_isClearColor(const UIColor& color);
// Brightness at least 0.5; also true for a colour without a brightness.
bool zk_isLightColor(const UIColor& color);
bool zk_isDarkColor(const UIColor& color);

// The colour after `modify` changed its red, green, blue and alpha (a white
// colour offers its white as all three); nullptr, unmodified, when the colour
// has neither form.
Ref<UIColor> zk_colorByModifyingRGBA(const UIColor& color, const ZKColorComponentsModifier& modify);
// The same with hue, saturation, brightness and alpha (a white colour: hue and
// saturation 0, brightness the white).
Ref<UIColor> zk_colorByModifyingHSBA(const UIColor& color, const ZKColorComponentsModifier& modify);

// The pressed form: brightness × 0.85; the colour itself when it has no
// brightness (and nullptr for nullptr).
Ref<UIColor> zk_highlightedColor(const Ref<UIColor>& color);
// The grey form: saturation 0; the colour itself when it has none.
Ref<UIColor> zk_desaturatedColor(const Ref<UIColor>& color);
