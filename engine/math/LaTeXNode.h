#pragma once

#include <vector>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/math/Formula.h"
#include "engine/math/MathFontSet.h"

namespace veltrix::latex {

// One top-level element of a laid-out formula: what a line places for it.
// Lengths in device pixels.
class FormulaPiece : public utility::RefCountedObject {
 public:
  virtual double width() const = 0;
  // Math spacing wanted before and after the element.
  virtual double leading_spacing() const = 0;
  virtual double trailing_spacing() const = 0;
};

// A formula set with a math font set, as one node of a line.
class LaTeXNode : public utility::RefCountedObject {
 public:
  LaTeXNode(utility::IntrusivePtr<Formula> formula, utility::IntrusivePtr<MathFontSet> fonts)
      : formula_(std::move(formula)), fonts_(std::move(fonts)) {}

  const Formula& formula() const { return *formula_; }
  const MathFontSet& font_set() const { return *fonts_; }

  // Lays the formula out within a box (the largest finite double: no shrinking).
  virtual void layout_within(double maxWidth, double maxHeight);
  // Takes the top-level elements out of the laid-out formula, in reading order
  // (the leading strut of its list stays behind); empty when it shows nothing.
  virtual std::vector<utility::IntrusivePtr<FormulaPiece>> detach_pieces();

 private:
  utility::IntrusivePtr<Formula> formula_;
  utility::IntrusivePtr<MathFontSet> fonts_;
};

// A new node holding both references; never null.
utility::IntrusivePtr<LaTeXNode> create_latex_node(const utility::IntrusivePtr<Formula>& formula,
                                                   const utility::IntrusivePtr<MathFontSet>& fonts);

}  // namespace veltrix::latex
