// The marks of a content page: background selections with their pins,
// underlines, annotation badges and highlighted annotations, rebuilt whole on
// every call from what the provider reports.
#include <cmath>
#include <map>
#include <set>

#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/context/LXReaderAnnotation.h"
#include "reader/core/context/LXReaderTextSelectionMnemonicProvider.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/screen/LXReaderAnnotationBadgeLayer.h"
#include "reader/screen/LXReaderContentPageViewLayer.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "reader/screen/LXReaderOnMainThread.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Pin bars and pin heads are sized in points, measured in the page's upward y axis before the
// transform is applied.
constexpr double kPinBarWidth = 3;
constexpr double kPinHeadOverlap = 5;
constexpr double kBadgeGap = 2;
constexpr double kBadgeProposalInset = 4;
constexpr double kOutlineExtension = 2;
constexpr double kMarkCornerRadius = 2;
// Equals kOutlineExtension, so the green end edge covers exactly the blue border's overhang at the
// end of a highlight; change the two together.
constexpr double kEndEdgeWidth = 2;
constexpr double kHighlightTintAlpha = 0.15;
// Points, by device class (see LXReaderDeviceTable.h).
constexpr LXReaderDeviceRow kMarkTabHeight = {18, 18, 20, 20, 20, 20};
constexpr LXReaderDeviceRow kIconWidth = {16, 16, 18, 18, 18, 18};

// Looked up once and kept for the life of the process, like iconWidth().
double tabHeight() {
  static const double value = LXReaderDeviceValue(kMarkTabHeight);
  return value;
}
double iconWidth() {
  static const double value = LXReaderDeviceValue(kIconWidth);
  return value;
}

// The annotation tab's icon: the asset's silhouette in white.
const Ref<UIImage>& annotationIcon() {
  // The tinted copy is made on first use and then shared by every highlight. A missing asset is
  // remembered as null, so callers test the result before using it.
  static const Ref<UIImage> icon = [] {
    Ref<UIImage> base = UIImage::imageNamed("ic_annotation_mini");
    return base ? zk_tintedImageUsingColor(base, zk_whiteColor()) : nullptr;
  }();
  return icon;
}


}  // namespace

// Everything one rebuild needs, gathered by collectMarks() on the caller's thread so that
// applyMarks() need not ask the provider on the main thread. An absent path means there are no
// marks of that kind. The paths are still in page points and need t, whereas pinHeadFrames are
// already in layer points; transforming those again would misplace them.
struct _LXReaderContentPageViewLayer::Marks {
  CGAffineTransform t;
  std::optional<CGPath> selectionPath;
  std::optional<CGPath> underlinePath;
  std::optional<CGPath> pinPath;
  std::vector<CGRect> pinHeadFrames;
  // Parallel to pinHeadFrames: the same index gives a frame and its picture, which may be null.
  std::vector<Ref<UIImage>> pinHeadImages;
  Ref<UIColor> selectionColor, underlineColor, pinColor;
  // The annotation is the first one ending in its block; it supplies the badge's position and
  // identifier for all that are counted.
  struct Badge {
    Ref<LXReaderAnnotation> annotation;
    uint64_t count;
  };
  std::vector<Badge> badges;
  std::vector<std::pair<Ref<LXReaderAnnotation>, Ref<VXTextSelectionMnemonicInfo>>> highlights;
};

// Reads the provider without touching the layer tree. With a null provider only t is set, and
// applying such an empty result removes every mark.
_LXReaderContentPageViewLayer::Marks _LXReaderContentPageViewLayer::collectMarks(
    CGPoint point, LXReaderTextSelectionMnemonicProvider* provider) {
  Marks marks;
  // With a screen 800 high and point.y 20, the vertical shift is 780: a line from y 100 to 120 on
  // the page lands at 660 to 680 in the layer, so its upper edge on screen is CGRectGetMaxY in
  // page points.
  const double screenHeight = UIScreen::mainScreen()->bounds().size.height;
  // Page points (y upward from the page origin) to the layer's (y downward).
  marks.t = CGAffineTransform{1, 0, 0, -1, point.x, screenHeight - point.y};
  if (!provider) return marks;

  if (provider->numberOfBackgroundSelections() > 0) {
    marks.selectionPath.emplace();
    for (uint64_t i = 0; i < provider->numberOfBackgroundSelections(); ++i) {
      Ref<VXTextSelectionMnemonicInfo> m = provider->backgroundSelectionMnemonicAtIndex(i);
      if (!m) continue;
      const uint64_t n = m->numberOfRects();
      for (uint64_t j = 0; j < n; ++j) marks.selectionPath->addRect(m->rectAtIndex(j));
      // Pins belong only to the ends of a selection that lie among these rectangles. The test for
      // zero also keeps n - 1 below from wrapping around.
      if (n == 0 || (!m->includesStartRect() && !m->includesEndRect())) continue;
      Ref<UIImage> head = provider->backgroundSelectionPinHeadImage();
      const CGSize headSize = head ? head->size() : CGSizeZero;
      if (!marks.pinPath) marks.pinPath.emplace();
      if (m->includesStartRect()) {
        // The start bar stands just left of the first line. For a line at x 40, y 100, height 20,
        // the bar spans x 37 to 40; an 11 by 11 head is centred on it at x 33 and spans y 115 to
        // 126, overlapping the bar's top by 5 points.
        const CGRect r0 = m->rectAtIndex(0);
        const CGRect bar{r0.origin.x - kPinBarWidth, r0.origin.y, kPinBarWidth, r0.size.height};
        marks.pinPath->addRect(bar);
        marks.pinHeadFrames.push_back(CGRectApplyAffineTransform(
            {bar.origin.x + (kPinBarWidth - headSize.width) / 2, CGRectGetMaxY(bar) - kPinHeadOverlap, headSize.width,
             headSize.height},
            marks.t));
      }
      if (m->includesEndRect()) {
        // The end pin mirrors this: the bar stands right of the last line and the head hangs from
        // its bottom. For a line at y 100, an 11-point head spans y 94 to 105 in page points.
        const CGRect rl = m->rectAtIndex(n - 1);
        const CGRect bar{CGRectGetMaxX(rl), rl.origin.y, kPinBarWidth, rl.size.height};
        marks.pinPath->addRect(bar);
        marks.pinHeadFrames.push_back(CGRectApplyAffineTransform(
            {bar.origin.x + (kPinBarWidth - headSize.width) / 2, bar.origin.y + kPinHeadOverlap - headSize.height,
             headSize.width, headSize.height},
            marks.t));
      }
    }
  }

  if (provider->numberOfUnderlineSelections() > 0) {
    marks.underlinePath.emplace();
    for (uint64_t i = 0; i < provider->numberOfUnderlineSelections(); ++i) {
      Ref<VXTextSelectionMnemonicInfo> m = provider->underlineSelectionMnemonicAtIndex(i);
      if (!m) continue;
      for (uint64_t j = 0; j < m->numberOfRects(); ++j) marks.underlinePath->addRect(m->rectAtIndex(j));
    }
  }

  // Filled before the badges are counted, since a highlighted block must suppress its badge. An
  // annotation without a mnemonic is left out here too, so it gets no highlight and does not hold
  // back a badge.
  std::set<uint64_t> highlightedEndBlocks;
  for (const Ref<LXReaderAnnotation>& annotation : provider->highlightedAnnotations()) {
    Ref<VXTextSelectionMnemonicInfo> m = provider->mnemonicOfHighlightedAnnotation(annotation);
    if (!m) continue;
    marks.highlights.emplace_back(annotation, m);
    highlightedEndBlocks.insert(annotation->externalLocation().blockID2);
  }

  // One badge per end block, carried by the first annotation ending there and
  // counting the annotations that end there; none where one is highlighted.
  std::map<uint64_t, size_t> badgeOfBlock;
  const std::vector<Ref<LXReaderAnnotation>> annotations = provider->annotations();
  for (const Ref<LXReaderAnnotation>& annotation : annotations) {
    const uint64_t block = annotation->externalLocation().blockID2;
    if (highlightedEndBlocks.count(block)) continue;
    // The map holds a position in marks.badges, and emplace leaves an existing entry alone.
    // Annotations ending in blocks 7, 9 and 7 thus give two badges: the first annotation's with
    // count 2 and the second's with count 1, in the order met.
    auto [it, inserted] = badgeOfBlock.emplace(block, marks.badges.size());
    if (inserted)
      marks.badges.push_back({annotation, 1});
    else
      ++marks.badges[it->second].count;
  }
  // Asked again as the badges are laid, so a provider sees the same two reads.
  (void)provider->annotations();

  if (marks.selectionPath) marks.selectionColor = provider->backgroundSelectionColor();
  if (marks.underlinePath) marks.underlineColor = provider->underlineSelectionColor();
  if (marks.pinPath) marks.pinColor = provider->backgroundSelectionPinColor();
  // One picture for each frame, so that applyMarks() can index both lists together.
  for (size_t i = 0; i < marks.pinHeadFrames.size(); ++i)
    marks.pinHeadImages.push_back(provider->backgroundSelectionPinHeadImage());
  return marks;
}

void _LXReaderContentPageViewLayer::displayTextSelectionsAtPoint(CGPoint point,
                                                                 LXReaderTextSelectionMnemonicProvider* provider) {
  // Collecting happens on the calling thread and only the result crosses over. It is captured by
  // reference, which relies on the call returning after applyMarks() has run.
  const Marks marks = collectMarks(point, provider);
  LXReaderPerformOnMainThread([&] { applyMarks(marks); });
}

// Adds the layer on top of the existing sublayers and records it in the list from which the next
// rebuild removes it. Pins pass no annotation and stay untagged.
void _LXReaderContentPageViewLayer::addTaggedLayer(const Ref<CALayer>& layer, const Ref<LXReaderAnnotation>& annotation,
                                                   std::vector<Ref<CALayer>>& list) {
  if (annotation) lx_reader_setAnnotation(*layer, annotation);
  addSublayer(layer);
  list.push_back(layer);
}

// Main thread only. Replaces all marks in one transaction; badges, highlights and pins are added
// in that order, so pins end up above the rest.
void _LXReaderContentPageViewLayer::applyMarks(const Marks& marks) {
  const double s = UIScreen::mainScreen()->scale();
  const CGRect screen = UIScreen::mainScreen()->bounds();
  CATransaction::begin();
  CATransaction::lock();
  // Without this, changing the paths and colours of the two lasting selection layers would animate
  // implicitly.
  CATransaction::setDisableActions(true);

  std::optional<CGPath> selection;
  if (marks.selectionPath) selection = marks.selectionPath->copyByTransforming(marks.t);
  // An absent path clears what was shown before; the old fill colour may stay, as nothing is left
  // to paint with it.
  backgroundSelectionsLayer_->setPath(selection);
  if (selection && marks.selectionColor) backgroundSelectionsLayer_->setFillColor(marks.selectionColor->CGColor());
  std::optional<CGPath> underline;
  if (marks.underlinePath) underline = marks.underlinePath->copyByTransforming(marks.t);
  underlineSelectionsLayer_->setPath(underline);
  if (underline && marks.underlineColor) underlineSelectionsLayer_->setFillColor(marks.underlineColor->CGColor());

  // The layers must leave the tree before the list is cleared, because the list is how this
  // rebuild finds them.
  for (const Ref<CALayer>& layer : annotationLayers_) layer->removeFromSuperlayer();
  annotationLayers_.clear();
  std::shared_ptr<const LXReaderStyleContentStyle> style =
      LXReaderStylePresets::sharedPresets().contentStyleWithType(contentStyleType_);
  const double right = style ? style->contentInsets.right : 0;
  for (const Marks::Badge& badge : marks.badges) {
    const Ref<VXTextSelectionMnemonicInfo>& info = badge.annotation->mnemonicInfo();
    const uint64_t index = badge.annotation->effectiveMnemonicIndex();
    // A badge needs a rectangle to sit beside; an index outside the mnemonic's rectangles drops
    // it.
    if (!info || index >= info->numberOfRects()) continue;
    Ref<LXReaderAnnotationBadgeLayer> layer = LXReaderAnnotationBadgeLayer::layer();
    layer->setMasksToBounds(true);
    layer->setContentsScale(s);
    layer->setThemeStyleType(themeStyleType_);
    layer->setNumberOfAnnotations(badge.count);
    layer->setAnnotationIdentifier(badge.annotation->annotationIdentifier());
    // The badge starts 2 points inside the right content inset and is centred on the line, then
    // raised one pixel and rounded to whole pixels. With a 20-point line, a 14-point badge and
    // scale 2, the offset is round(3 * 2 - 1) / 2 = 2.5 points.
    const CGRect r = CGRectApplyAffineTransform(info->rectAtIndex(index), marks.t);
    const CGSize size = layer->sizeThatFits({right - kBadgeProposalInset, r.size.height});
    layer->setFrame({CGRectGetMaxX(screen) + kBadgeGap - right,
                     r.origin.y + std::round(((r.size.height - size.height) / 2) * s - 1) / s, size.width,
                     size.height});
    addTaggedLayer(layer, badge.annotation, annotationLayers_);
  }

  for (const Ref<CALayer>& layer : highlightedAnnotationLayers_) layer->removeFromSuperlayer();
  highlightedAnnotationLayers_.clear();
  for (const auto& [annotation, mnemonic] : marks.highlights) addHighlight(annotation, mnemonic, marks.t);

  for (const Ref<CALayer>& layer : pinLayers_) layer->removeFromSuperlayer();
  pinLayers_.clear();
  if (marks.pinPath) {
    // The frame covers the whole screen so that the path can use layer points; this class answers
    // hits only on the bars, not across the page.
    auto bars = std::make_shared<_LXReaderContentPageView_ShapeLayer>();
    bars->setMasksToBounds(true);
    bars->setContentsScale(s);
    bars->setFrame(screen);
    bars->setPath(marks.pinPath->copyByTransforming(marks.t));
    if (marks.pinColor) bars->setFillColor(marks.pinColor->CGColor());
    addTaggedLayer(bars, nullptr, pinLayers_);
    for (size_t i = 0; i < marks.pinHeadFrames.size(); ++i) {
      Ref<CALayer> head = CALayer::layer();
      head->setMasksToBounds(true);
      head->setContentsScale(s);
      head->setFrame(marks.pinHeadFrames[i]);
      if (marks.pinHeadImages[i]) head->setContents(marks.pinHeadImages[i]->CGImage());
      addTaggedLayer(head, nullptr, pinLayers_);
    }
  }
  CATransaction::unlock();
  CATransaction::commit();
}

// Builds one highlighted annotation from bottom to top: shadow, tab, icon, tint, outline, end
// edge. The order of the addTaggedLayer calls is the stacking order, and each layer carries the
// annotation. Runs inside the transaction of applyMarks().
void _LXReaderContentPageViewLayer::addHighlight(const Ref<LXReaderAnnotation>& annotation,
                                                 const Ref<VXTextSelectionMnemonicInfo>& m,
                                                 const CGAffineTransform& t) {
  const double s = UIScreen::mainScreen()->scale();
  // One device pixel in points: 0.5 at scale 2.
  const double e = 1 / s;
  const CGRect screen = UIScreen::mainScreen()->bounds();
  const uint64_t n = m->numberOfRects();
  const double a = tabHeight(), b = iconWidth();
  CGPath fill, outline;
  // Stays null unless the annotation's end is on this page, which decides below whether a tab and
  // end edge are made.
  CGRect tab = CGRectNull;
  for (uint64_t j = 0; j < n; ++j) {
    const CGRect r = m->rectAtIndex(j);
    fill.addPath([&] {
      CGPath p;
      p.addRect(r);
      return p;
    }(), t);
    // On a single line both can hold, which rounds all four corners; lines in between stay square.
    const bool start = j == 0 && m->includesStartRect();
    const bool end = j == n - 1 && m->includesEndRect();
    const CGRect grown{r.origin.x, r.origin.y - e, r.size.width, r.size.height + 2 * e};
    CGPath outer;
    // Corners are named on screen, where the page's y axis runs the other way;
    // left and right are what matter here, and both sides of each are rounded.
    const CGSize radii{kMarkCornerRadius, kMarkCornerRadius};
    if (start && end)
      outer.addRoundedRect({grown.origin.x - kOutlineExtension, grown.origin.y,
                            grown.size.width + 2 * kOutlineExtension, grown.size.height},
                           UIRectCornerAllCorners, radii);
    else if (start)
      outer.addRoundedRect({grown.origin.x - kOutlineExtension, grown.origin.y, grown.size.width + kOutlineExtension,
                            grown.size.height},
                           UIRectCorner(UIRectCornerTopLeft | UIRectCornerBottomLeft), radii);
    else if (end)
      outer.addRoundedRect({grown.origin.x, grown.origin.y, grown.size.width + kOutlineExtension, grown.size.height},
                           UIRectCorner(UIRectCornerTopRight | UIRectCornerBottomRight), radii);
    else
      outer.addRect(grown);
    // Each line goes in twice, grown and plain, for the even-odd rule set on outlineLayer: the
    // inside counts twice and stays empty, leaving the border. A middle line gets just one pixel
    // above and below, since its sides coincide.
    outline.addPath(outer, t);
    CGPath line;
    line.addRect(r);
    outline.addPath(line, t);
    // The tab's top meets the top of the grown line. With the line's right edge at 240, its top at
    // 120, a = 20, b = 18 and e = 0.5, the page rectangle is x 240, y 100.5, 20 by 20, so its top
    // is 120.5.
    if (end) tab = CGRectApplyAffineTransform({CGRectGetMaxX(r), CGRectGetMaxY(r) + e - a, b + 2, a}, t);
  }

  const CGColor tint = zk_blueColor()->colorWithAlphaComponent(kHighlightTintAlpha)->CGColor();
  // The shadow is fainter in theme 0, with alpha 0.3, and fully opaque black otherwise.
  const CGColor shadow{0, 0, 0, themeStyleType_ == 0 ? 0.3 : 1.0};
  auto shapeLayer = [&](const CGPath& path, const CGColor& color) {
    auto layer = std::make_shared<_LXReaderContentPageView_ShapeLayer>();
    layer->setMasksToBounds(true);
    layer->setContentsScale(s);
    layer->setFrame(screen);
    layer->setPath(path);
    layer->setFillColor(color);
    return layer;
  };
  // The path must be in the layer's own coordinates: screen-sized layers take the transformed
  // path, the tab its local one.
  auto withShadow = [&](CALayer& layer, const CGPath& path) {
    layer.setShadowColor(shadow);
    layer.setShadowOpacity(1);
    layer.setShadowOffset({0, 2});
    layer.setShadowRadius(2);
    layer.setShadowPath(path);
  };

  // The shadow falls around the lines only: the mask cuts the lines away.
  Ref<_LXReaderContentPageView_ShapeLayer> shadowLayer = shapeLayer(fill, tint);
  withShadow(*shadowLayer, fill);
  CGPath cut;
  cut.addRect(screen);
  cut.addPath(fill);
  Ref<_LXReaderContentPageView_ShapeLayer> mask = shapeLayer(cut, {0, 0, 0, 1});
  // The screen and the lines overlap, so even-odd leaves the mask opaque everywhere but on the
  // lines.
  mask->setFillRule(kCAFillRuleEvenOdd);
  shadowLayer->setMask(mask);
  addTaggedLayer(shadowLayer, annotation, highlightedAnnotationLayers_);

  // The tab and the end edge: green, rounded at the right, free to overhang.
  auto greenTab = [&](CGRect frame) {
    Ref<CAShapeLayer> layer = CAShapeLayer::layer();
    // Unclipped, because the tab's shadow falls outside its small frame.
    layer->setMasksToBounds(false);
    layer->setContentsScale(s);
    layer->setFrame(frame);
    CGPath path;
    // Starts at zero, as the frame already places the layer.
    path.addRoundedRect({0, 0, frame.size.width, frame.size.height},
                        UIRectCorner(UIRectCornerTopRight | UIRectCornerBottomRight), {kMarkCornerRadius, kMarkCornerRadius});
    layer->setPath(path);
    layer->setFillColor(zk_darkGreenColor()->CGColor());
    return layer;
  };
  const bool hasTab = !CGRectIsNull(tab);
  if (hasTab) {
    Ref<CAShapeLayer> tabLayer = greenTab(tab);
    withShadow(*tabLayer, *tabLayer->path());
    addTaggedLayer(tabLayer, annotation, highlightedAnnotationLayers_);

    Ref<CALayer> icon = CALayer::layer();
    icon->setMasksToBounds(true);
    icon->setContentsScale(s);
    // Lowered one pixel to offset the pixel by which the tab rises above the line; the centre
    // gravity keeps the picture unscaled.
    icon->setFrame(CGRectOffset(tab, 0, e));
    if (const Ref<UIImage>& image = annotationIcon()) icon->setContents(image->CGImage());
    icon->setContentsGravity(kCAGravityCenter);
    addTaggedLayer(icon, annotation, highlightedAnnotationLayers_);
  }

  // This is the visible tint: the same fill in shadowLayer is hidden by its mask.
  addTaggedLayer(shapeLayer(fill, tint), annotation, highlightedAnnotationLayers_);
  Ref<_LXReaderContentPageView_ShapeLayer> outlineLayer = shapeLayer(outline, zk_blueColor()->CGColor());
  outlineLayer->setFillRule(kCAFillRuleEvenOdd);
  addTaggedLayer(outlineLayer, annotation, highlightedAnnotationLayers_);

  // Added last so the green strip lies over the outline's blue overhang at the end. It takes the
  // grown line's full height, for instance 21 points for a 20-point line at scale 2.
  if (hasTab) {
    const CGRect last = m->rectAtIndex(n - 1);
    const CGRect grown{last.origin.x, last.origin.y - e, last.size.width, last.size.height + 2 * e};
    const CGRect edge = CGRectApplyAffineTransform({CGRectGetMaxX(grown), grown.origin.y, kEndEdgeWidth, grown.size.height}, t);
    Ref<CAShapeLayer> edgeLayer = greenTab(edge);
    addTaggedLayer(edgeLayer, annotation, highlightedAnnotationLayers_);
  }
}
