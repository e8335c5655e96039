// The reader screen's text selection: handles, the loupe while the finger
// moves, the shared menu when it lifts or when an underline or a link is
// tapped, the menu's choices as reading locations; and the footnote popover
// and the expanded image viewer.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/ZKFatal.h"
#include "foundation/ZKStringComponents.h"
#include "platform/foundation/Unicode.h"
#include "reader/core/context/LXReaderDisplayString.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/screen/LXReaderPassageCopy.h"
#include "reader/screen/LXReaderViewController.h"
#include "ui/look/ZKThemeStyle.h"
#include "vxkit/VXLinkDetector.h"

namespace {

// Handle sizes are in page points, because the hit tests compare the handles with points on the
// page.
constexpr double kHandleWidth = 18;
// Half the width centres a handle on the selection's edge: an edge at x = 100 gives a handle from
// 91 to 109.
constexpr double kHandleOffset = kHandleWidth / 2;
// The reach of a handle beyond its line. handlesOfMnemonic and menuSourceRectOfMnemonic both add
// it, toward larger y for the start and smaller y for the end, so the menu's source rectangle
// covers the handles before they are enlarged for touch.
constexpr double kHandleExtraHeight = 18;
constexpr double kMinimumTouchSize = 44;
// A selection of at most this many words in one paragraph is offered as a term to define.
constexpr uint64_t kMaximumTermWords = 4;

// Types 0 to 5 are the cases of didSelectMenuItemAtExternalLocation. A new menu item needs a case
// there and a higher count here, or selecting it is fatal.
constexpr uint64_t kMenuItemTypeCount = 6;
constexpr uint64_t kMenuItemTypeCopy = 4;
// These values tell selectionMenuDidSelectAuxiliaryItem what to do with an item's text: the first
// two open it as a URL, the third asks for a definition. A value outside the three is fatal there.
constexpr uint64_t kAuxiliaryItemURL = 0;
constexpr uint64_t kAuxiliaryItemMailURL = 1;
constexpr uint64_t kAuxiliaryItemTerminology = 2;
// Between a bar over the pages and a selection menu kept below it.
constexpr double kSelectionMenuBarGap = 8;

// An absent index comes in two forms, NSNotFound and all ones, and both have to be refused before
// any arithmetic on it.
bool isUnknownIndex(uint64_t index) { return index == NSNotFound || index == ~uint64_t{0}; }

// Grown about its centre to the smallest comfortable touch target.
CGRect enlargedHandle(CGRect r) {
  // Rounding up keeps the result from falling short of 44. A width of 18 grows by 13 on each side
  // to exactly 44, and a width of 41 grows by 2 on each side to 45. Each axis is handled alone, so
  // a tall, narrow handle only gets wider.
  const double dx = r.size.width < kMinimumTouchSize ? std::ceil((kMinimumTouchSize - r.size.width) / 2) : 0;
  const double dy = r.size.height < kMinimumTouchSize ? std::ceil((kMinimumTouchSize - r.size.height) / 2) : 0;
  // Negative insets grow the rectangle and leave its centre in place.
  if (dx > DBL_EPSILON || dy > DBL_EPSILON) return CGRectInset(r, -dx, -dy);
  return r;
}

// The optional rectangles are the touch areas, empty when this page does not show that end of the
// selection. The other two are the selection's own first and last rectangles, not enlarged, from
// which a drag takes its anchor.
struct SelectionHandles {
  std::optional<CGRect> start;
  std::optional<CGRect> end;
  CGRect first{};
  CGRect last{};
};

// A null mnemonic or one without rectangles gives no touch areas, so callers can hit-test the
// result without checking the mnemonic first.
SelectionHandles handlesOfMnemonic(const VXTextSelectionMnemonicInfo* m) {
  SelectionHandles h;
  if (!m || m->numberOfRects() == 0) return h;
  h.first = m->rectAtIndex(0);
  h.last = m->rectAtIndex(m->numberOfRects() - 1);
  // A selection that runs over several pages has its start on only one of them, and the other
  // pages offer no start handle.
  if (m->includesStartRect())
    h.start = enlargedHandle({{CGRectGetMinX(h.first) - kHandleOffset, CGRectGetMinY(h.first)},
                              {kHandleWidth, h.first.size.height + kHandleExtraHeight}});
  // With a last rectangle spanning x 50 to 120 and y 200 to 220, the end handle spans x 111 to 129
  // and y 182 to 220. Enlarged by 13 and 3 on each side, it takes touches from x 98 to 142 and y
  // 179 to 223.
  if (m->includesEndRect())
    h.end = enlargedHandle({{CGRectGetMaxX(h.last) - kHandleOffset, CGRectGetMinY(h.last) - kHandleExtraHeight},
                            {kHandleWidth, h.last.size.height + kHandleExtraHeight}});
  return h;
}

// The union of the selection's rectangles, taller by a handle's reach at each
// end that shows one; in page points.
CGRect menuSourceRectOfMnemonic(const VXTextSelectionMnemonicInfo& m) {
  // The null rectangle is the neutral start for a union; a zero rectangle would draw the page's
  // origin into the result. Callers must check first that there is at least one rectangle, or the
  // result stays null.
  CGRect r = CGRectNull;
  for (uint64_t i = 0; i < m.numberOfRects(); ++i) r = CGRectUnion(r, m.rectAtIndex(i));
  if (m.includesStartRect()) r.size.height += kHandleExtraHeight;
  if (m.includesEndRect()) {
    // Moving the origin and growing by the same amount leaves the far edge where it was. A union
    // from y 100 to 160 that shows both ends becomes 82 to 178.
    r.origin.y -= kHandleExtraHeight;
    r.size.height += kHandleExtraHeight;
  }
  return r;
}

// A strict order, paragraph first and then character: {2, 50} comes before {3, 0}, and equal
// locations are not before each other. The containment test for underlines relies on that
// strictness to accept shared ends.
bool locationBefore(const VXTextLocation& a, const VXTextLocation& b) {
  return a.paragraphIndex != b.paragraphIndex ? a.paragraphIndex < b.paragraphIndex
                                              : a.relativeCharacterIndex < b.relativeCharacterIndex;
}

// The two ends of a storage, the earlier first.
std::pair<VXTextLocation, VXTextLocation> orderedEnds(const VXTextSelectionStorage& s) {
  // The stored start can lie after the stored end, so whoever compares or subtracts ends goes
  // through here. Only the copies are swapped; the storage keeps its own order.
  VXTextLocation low = s.startLocation(), high = s.endLocation();
  if (locationBefore(high, low)) std::swap(low, high);
  return {low, high};
}

bool startsWithMailtoIgnoringCase(std::string_view text) {
  constexpr std::string_view kMailto = "mailto:";
  // Without this check the loop would read past the end of a shorter text.
  if (text.size() < kMailto.size()) return false;
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // of non-ASCII text can be where char is signed.
  for (size_t i = 0; i < kMailto.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kMailto[i]) return false;
  return true;
}

NSRange intersection(NSRange a, NSRange b) {
  // Ranges that are apart or merely touch give a length of 0, where a plain subtraction could wrap
  // around. {2, 5} and {4, 10} give start 4 and end 7, so {4, 3}.
  const uint64_t start = std::max(a.location, b.location), end = std::min(a.end(), b.end());
  return end > start ? NSMakeRange(start, end - start) : NSMakeRange(start, 0);
}

}  // namespace

// --- Handles and the gesture

bool LXReaderViewController::readerContentPageViewShouldBeginModifyingContentSelectionAtPoint(
    LXReaderContentPageView& view, CGPoint point) {
  // With no selection there is no handle to grab, so the answer is no and the touch is not taken
  // as a change to a selection.
  if (!currentTextSelection_ || !context_) return false;
  Ref<VXTextSelectionMnemonicInfo> m = context_->textSelectionMnemonic(kPlainMnemonic, currentTextSelection_, view.page());
  const SelectionHandles h = handlesOfMnemonic(m.get());
  // Which handle was hit is not remembered. readerContentPageViewDidBeginContentSelectionAtPoint
  // repeats the test on the same rectangles, so the two must stay alike.
  return (h.start && CGRectContainsPoint(*h.start, point)) || (h.end && CGRectContainsPoint(*h.end, point));
}

bool LXReaderViewController::readerContentPageViewDidBeginContentSelectionAtPoint(LXReaderContentPageView& view,
                                                                                   CGPoint point) {
  // The selection is kept here because the finger may be on one of its handles, and the code below
  // needs it to continue the drag.
  closeTransientsForSelection(/*footnote=*/true, /*selection=*/false, /*highlight=*/false);
  LXReaderScreenNeighbours::magnifier()->beginMagnifyingTarget(view.selfAs<UIView>(),
                                                               view.convertPointFromPage(point), true);
  // Keeping the selection also leaves its menu open, so the menu is closed separately. It comes
  // back when the finger lifts.
  Ref<LXReaderSelectionMenuInterface> menu = LXReaderScreenNeighbours::selectionMenu();
  if (menu->isVisible()) menu->dismissAnimated(true);
  if (!context_) return false;
  Ref<VXPage> page = view.page();
  if (currentTextSelection_) {
    Ref<VXTextSelectionMnemonicInfo> m = context_->textSelectionMnemonic(kPlainMnemonic, currentTextSelection_, page);
    // The start handle is tested first, so where the two touch areas of a short selection overlap,
    // the start is the one that moves.
    const SelectionHandles h = handlesOfMnemonic(m.get());
    // A grabbed handle keeps the finger's distance to its edge while it drags.
    if (h.start && CGRectContainsPoint(*h.start, point)) {
      // The anchor is the middle of the selection's edge, not the finger. With the edge at (100,
      // 300) and the finger at (95, 310), the offset is (5, -10); a finger later at (195, 310)
      // puts the edge at (200, 300).
      const CGPoint anchor{CGRectGetMinX(h.first), CGRectGetMidY(h.first)};
      contentSelectionDragOffset_ = {anchor.x - point.x, anchor.y - point.y};
      return context_->continueTextSelection(currentTextSelection_, 0, 1, anchor, page);
    }
    if (h.end && CGRectContainsPoint(*h.end, point)) {
      // The end handle mirrors the start: the right edge of the last rectangle is the anchor, and
      // 0 is passed where the start handle passes 1.
      const CGPoint anchor{CGRectGetMaxX(h.last), CGRectGetMidY(h.last)};
      contentSelectionDragOffset_ = {anchor.x - point.x, anchor.y - point.y};
      return context_->continueTextSelection(currentTextSelection_, 0, 0, anchor, page);
    }
  }
  // Reached when no handle was hit: a new selection replaces the old one, and the page it began on
  // is recorded with it.
  indexPathForPageBeganContentSelection_ = readerView_->indexPathForView(&view);
  setCurrentTextSelection(context_->beginTextSelectionWithGranularity(1, point, page));
  return currentTextSelection_ != nullptr;
}

bool LXReaderViewController::readerContentPageViewDidContinueContentSelectionAtPoint(LXReaderContentPageView& view,
                                                                                      CGPoint point) {
  // The loupe follows the finger itself, while the selection below follows the finger plus the
  // drag offset.
  LXReaderScreenNeighbours::magnifier()->continueMagnifyingTarget(view.selfAs<UIView>(),
                                                                  view.convertPointFromPage(point));
  if (!currentTextSelection_ || !context_) return false;
  const CGPoint moved{point.x + contentSelectionDragOffset_.x, point.y + contentSelectionDragOffset_.y};
  return context_->continueTextSelection(currentTextSelection_, moved, view.page());
}

bool LXReaderViewController::readerContentPageViewDidEndContentSelectionAtPoint(LXReaderContentPageView& view,
                                                                                 CGPoint point) {
  // The loupe is put away before any early return, so it cannot stay on screen when the selection
  // or the context has gone.
  LXReaderScreenNeighbours::magnifier()->endMagnifying(true);
  if (!currentTextSelection_ || !context_) return false;
  Ref<VXPage> page = view.page();
  Ref<VXTextSelectionMnemonicInfo> m = context_->textSelectionMnemonic(kPlainMnemonic, currentTextSelection_, page);
  // Without a rectangle on this page there is nothing for the menu to point at, so the selection
  // is dropped along with its starting page and its drag offset.
  if (!m || m->numberOfRects() == 0) {
    setCurrentTextSelection(nullptr);
    indexPathForPageBeganContentSelection_.reset();
    contentSelectionDragOffset_ = {};
    return false;
  }
  const CGRect source = view.convertRectFromPage(menuSourceRectOfMnemonic(*m));
  const uint64_t mode = isCurrentSelectionInsideUnderline(view) ? 1 : 0;
  // The local reference keeps this selection for endTextSelection below, even if
  // currentTextSelection_ changes while the menu is being presented.
  Ref<VXTextSelection> selection = currentTextSelection_;
  presentSelectionMenu(source, view, mode, selection, std::nullopt);
  // The offset is copied before it is cleared: the final point still needs the correction used
  // during the drag, and the next gesture must not inherit it.
  const CGPoint offset = contentSelectionDragOffset_;
  contentSelectionDragOffset_ = {};
  return context_->endTextSelection(selection, {point.x + offset.x, point.y + offset.y}, page);
}

void LXReaderViewController::readerContentPageViewDidCancelContentSelectionAtPoint(LXReaderContentPageView&) {
  LXReaderScreenNeighbours::magnifier()->endMagnifying(true);
  // A cancelled gesture drops the whole selection, including one that existed before and was only
  // being adjusted by a handle.
  setCurrentTextSelection(nullptr);
  indexPathForPageBeganContentSelection_.reset();
  contentSelectionDragOffset_ = {};
}

void LXReaderViewController::readerContentPageViewDidUpdateContentSelection(LXReaderContentPageView& view) {
  view.redisplayTextSelections();
}

// --- Underlines

bool LXReaderViewController::isCurrentSelectionInsideUnderline(LXReaderContentPageView& view) {
  if (!currentTextSelection_) return false;
  std::optional<LXReaderSelectionMnemonics> underlines = underlineSelectionMnemonicsForContentPageView(view);
  if (!underlines) return false;
  // Both ends are put in reading order first, because a selection dragged backwards would
  // otherwise fail the comparison.
  const auto [low, high] = orderedEnds(*currentTextSelection_);
  for (const Ref<VXTextSelectionMnemonicInfo>& underline : *underlines) {
    if (!underline->storage()) continue;
    // The selection must lie wholly within a single underline, and shared ends count. For an
    // underline from {3, 10} to {3, 40}, a selection from {3, 10} to {3, 25} is inside and one
    // from {3, 5} to {3, 25} is not. Chapters are not compared here, so the underlines must belong
    // to the selection's chapter.
    const auto [underlineLow, underlineHigh] = orderedEnds(*underline->storage());
    if (!locationBefore(low, underlineLow) && !locationBefore(underlineHigh, high)) return true;
  }
  return false;
}

bool LXReaderViewController::readerContentPageViewCanHandleTapAtPoint(LXReaderContentPageView& view, CGPoint point) {
  // The answer comes from the same outlines and the same test that
  // readerContentPageViewHandleTapAtPoint uses, so the two have to change together.
  std::optional<LXReaderSelectionRects> outlines = selectionRectsForContentPageView(view);
  if (!outlines) return false;
  return std::any_of(outlines->begin(), outlines->end(),
                     [&](const auto& outline) { return outline.first.containsPoint(point); });
}

void LXReaderViewController::readerContentPageViewHandleTapAtPoint(LXReaderContentPageView& view, CGPoint point) {
  std::optional<LXReaderSelectionRects> outlines = selectionRectsForContentPageView(view);
  if (!outlines || !context_) return;
  // Where outlines overlap, the first one in the list takes the tap.
  auto tapped = std::find_if(outlines->begin(), outlines->end(),
                             [&](const auto& outline) { return outline.first.containsPoint(point); });
  if (tapped == outlines->end() || !tapped->second) return;
  // This refers into the local outlines, which live until the method returns.
  const std::shared_ptr<VXTextSelectionStorage>& storage = tapped->second;
  Ref<LXReaderSelectionMenuInterface> menu = LXReaderScreenNeighbours::selectionMenu();
  // A second tap on the underline shown closes its menu.
  if (menu->isVisible() && menu->mode() == 1 && menu->textSelectionStorage() == storage) {
    menu->dismissAnimated(true);
    return;
  }
  // Closing has to come before the new selection is set, since it resets whatever selection is
  // current.
  closeTransientsForSelection(true, true, true);
  Ref<VXPage> page = view.page();
  // The underline's ends are copied into a selection of its own, so the page draws it as selected
  // while the underline's storage stays unchanged.
  Ref<VXTextSelection> selection = VXTextSelection::init();
  selection->setStartLocation(storage->startLocation());
  selection->setEndLocation(storage->endLocation());
  if (page) lx_reader_setChapterIndex(*selection, lx_reader_chapterIndex(*page));
  setCurrentTextSelection(selection);
  indexPathForPageBeganContentSelection_ = readerView_->indexPathForView(&view);
  view.redisplayTextSelections();
  Ref<VXTextSelectionMnemonicInfo> m = context_->textSelectionMnemonic(kPlainMnemonic, selection, page);
  // If the page gives no rectangles for the selection, the menu points at the tapped outline's
  // bounding box instead.
  const CGRect source = m && m->numberOfRects() > 0 ? menuSourceRectOfMnemonic(*m) : tapped->first.boundingBox();
  // The menu gets the underline's own storage rather than the new selection, because the check for
  // a second tap compares pointers.
  presentSelectionMenu(view.convertRectFromPage(source), view, 1, storage, std::nullopt);
}

// --- Links

void LXReaderViewController::readerContentPageViewDidTapLinkAtPoint(LXReaderContentPageView& view, CGPoint,
                                                                    bool isEmail, NSRange linkRange,
                                                                    uint64_t paragraphIndex, uint64_t,
                                                                    uint64_t chapter) {
  if (!context_ || paragraphIndex == ~uint64_t{0} || isUnknownIndex(linkRange.location)) return;
  // Both ranges count characters from the same origin, and the link must lie wholly within its
  // paragraph. The subtraction that makes the offset relative would otherwise wrap around.
  const NSRange paragraph = context_->rangeOfCharactersForParagraphAtIndex(paragraphIndex, chapter);
  if (paragraph.location == NSNotFound || linkRange.location < paragraph.location || linkRange.end() > paragraph.end())
    return;
  std::optional<std::string> text = context_->charactersWithRange(linkRange, chapter);
  if (!text || text->empty()) return;
  const bool hasMailto = startsWithMailtoIgnoringCase(*text);
  const bool email = hasMailto || isEmail;
  if (isEmail && !hasMailto) *text = "mailto:" + *text;

  // The end is exclusive. A paragraph at 500 and a link at 520 of length 15 give offsets 20 and
  // 35.
  const uint64_t start = linkRange.location - paragraph.location, end = start + linkRange.length;
  const VXTextLocation low{paragraphIndex, start}, high{paragraphIndex, end};
  // A second tap on the link selected closes everything.
  if (currentTextSelection_ && currentTextSelection_->startLocation() == low &&
      currentTextSelection_->endLocation() == high) {
    closeTransientsForSelection(true, true, true);
    return;
  }
  Ref<VXTextSelection> selection = VXTextSelection::init();
  selection->setStartLocation(low);
  selection->setEndLocation(high);
  selection->setPhase(2);
  lx_reader_setChapterIndex(*selection, chapter);
  setCurrentTextSelection(selection);
  indexPathForPageBeganContentSelection_ = readerView_->indexPathForView(&view);

  Ref<VXTextSelectionMnemonicInfo> m = context_->textSelectionMnemonic(kPlainMnemonic, selection, view.page());
  // The link's selection is already current at this point, so closing everything also takes it
  // back.
  if (!m || m->numberOfRects() == 0) {
    closeTransientsForSelection(true, true, true);
    return;
  }
  const CGRect source = view.convertRectFromPage(menuSourceRectOfMnemonic(*m));
  // All visible pages are redrawn, not just the tapped one, because the replaced selection may
  // have been showing on another.
  redisplayTextSelectionsOfVisiblePages();
  const uint64_t mode = isCurrentSelectionInsideUnderline(view) ? 1 : 0;
  // Passing the tapped link explicitly keeps presentSelectionMenu from searching the text for
  // items itself.
  presentSelectionMenu(source, view, mode, selection,
                       LXReaderScreenMenuAuxiliaryItems{{email ? kAuxiliaryItemMailURL : kAuxiliaryItemURL, *text}});
}

// --- The menu

void LXReaderViewController::presentSelectionMenu(CGRect sourceRect, LXReaderContentPageView& view, uint64_t mode,
                                                  const std::shared_ptr<VXTextSelectionStorage>& storage,
                                                  std::optional<LXReaderScreenMenuAuxiliaryItems> auxiliaryItems) {
  // One menu serves every selection, so its listener, mode, storage and items are all set again
  // before it is presented.
  Ref<LXReaderSelectionMenuInterface> menu = LXReaderScreenNeighbours::selectionMenu();
  menu->setListener(selfAs<LXReaderViewController>());
  menu->setMode(mode);
  menu->setTextSelectionStorage(storage);
  // The text is searched only when the caller brings no items, and in the chapter of the current
  // page.
  if (!auxiliaryItems && storage && indexPathForCurrentPage_)
    auxiliaryItems = selectionMenuAuxiliaryItems(*storage, indexPathChapter(*indexPathForCurrentPage_));
  // This is set even when there are no items, so that those of an earlier selection do not stay in
  // the menu.
  menu->setAuxiliaryItems(std::move(auxiliaryItems));
  if (context_)
    if (auto style = LXReaderStylePresets::sharedPresets().contentStyleWithType(context_->contentStyleType())) {
      // The insets are copied, so raising the top margin does not touch the shared preset. With
      // the view's top at 0 and a bar ending at 88, the margin becomes at least 96; a preset inset
      // of 120 would stay at 120.
      UIEdgeInsets margins = style->contentInsets;
      // The menu never opens over a bar the screen shows above the pages.
      if (std::optional<double> barBottom = bottomOfBarsOverPagesInView(view))
        margins.top = std::max(margins.top, *barBottom + kSelectionMenuBarGap - CGRectGetMinY(view.bounds()));
      menu->setLayoutMargins(margins);
    }
  menu->presentFromRect(sourceRect, view.selfAs<UIView>(), true);
}

std::optional<LXReaderScreenMenuAuxiliaryItems> LXReaderViewController::selectionMenuAuxiliaryItems(
    const VXTextSelectionStorage& storage, uint64_t chapterIndex) {
  if (!context_) return std::nullopt;
  // Items come from whole paragraphs: each one the selection touches is searched for links, and
  // those that overlap the selected part are kept. A term is offered only when no link was found.
  const auto [low, high] = orderedEnds(storage);
  const uint64_t a = low.relativeCharacterIndex, b = high.relativeCharacterIndex;
  LXReaderScreenMenuAuxiliaryItems items;
  std::optional<std::u16string> term;
  // A stored end may name no paragraph of the chapter (all ones): walk only those there are.
  uint64_t paragraphs = context_->numberOfParagraphsInChapter(chapterIndex);
  // The not-found value is no count; used as one, it would remove the limit on the walk below.
  if (paragraphs == LXReaderQorNotFound) paragraphs = 0;
  // An end paragraph of all ones in a chapter of 12 paragraphs stops the walk at index 11. For an
  // empty chapter the subtraction is avoided, and the loop's own condition keeps it from running.
  const uint64_t last = std::min(high.paragraphIndex, paragraphs == 0 ? 0 : paragraphs - 1);
  for (uint64_t p = low.paragraphIndex; paragraphs > 0 && p <= last; ++p) {
    const NSRange range = context_->rangeOfCharactersForParagraphAtIndex(p, chapterIndex);
    if (range.location == NSNotFound || range.length == 0) continue;
    std::optional<std::string> characters = context_->charactersWithRange(range, chapterIndex);
    if (!characters || characters->empty()) continue;
    // The selection's offsets are applied to UTF-16 units, so the UTF-8 text is converted first.
    // An "é" may take two bytes but is one unit, and byte offsets would drift after it.
    const std::u16string text = utf8ToUtf16Lossy(*characters);
    const uint64_t length = text.size();
    NSRange selected;
    if (low.paragraphIndex == high.paragraphIndex) {
      // Offsets past the text are cut to its length: with a = 5, b = 30 and 20 units of text, {5,
      // 15} is selected. A start beyond the text selects nothing.
      const NSRange from = a >= length ? NSMakeRange(length, 0) : NSMakeRange(a, length - a);
      selected = intersection(from, NSMakeRange(0, std::min(b, length)));
    } else if (p == low.paragraphIndex) {
      selected = a >= length ? NSMakeRange(length, 0) : NSMakeRange(a, length - a);
    } else if (p == high.paragraphIndex) {
      selected = NSMakeRange(0, std::min(b, length));
    } else {
      selected = NSMakeRange(0, length);
    }
    for (const VXDetectedLink& link : VXDetectLinks(text)) {
      // Any overlap is enough, and the link is then offered whole. A link at {10, 20} with {25,
      // 10} selected overlaps by 5 units, and its full address goes into the item.
      if (intersection(link.range, selected).length == 0) continue;
      std::string url = utf16ToUtf8(std::u16string_view(text).substr(link.range.location, link.range.length));
      // An address found bare is an e-mail link all the same.
      if (link.isEmail && !startsWithMailtoIgnoringCase(url)) url = "mailto:" + url;
      items.push_back({startsWithMailtoIgnoringCase(url) ? kAuxiliaryItemMailURL : kAuxiliaryItemURL, url});
    }
    // A selection across paragraphs is never a term, so its text is not kept.
    if (low.paragraphIndex == high.paragraphIndex && selected.length > 0)
      term = text.substr(selected.location, selected.length);
  }
  if (items.empty() && term) {
    const std::string word = utf16ToUtf8(*term);
    if (!zk_isNumberOfWordsAtLeast(word, kMaximumTermWords)) items.push_back({kAuxiliaryItemTerminology, word});
  }
  // No items is reported as an empty optional, never as an empty list.
  if (items.empty()) return std::nullopt;
  return items;
}

void LXReaderViewController::selectionMenuDidSelectItemWithType(uint64_t type) {
  // The type is checked before anything is read from the menu, which lets the later switch do
  // without a default case.
  if (type >= kMenuItemTypeCount) ZKFatal("Unrecognized menu item type %lu.", static_cast<unsigned long>(type));
  Ref<LXReaderSelectionMenuInterface> menu = LXReaderScreenNeighbours::selectionMenu();
  // The ends come from the menu rather than from currentTextSelection_, since for a tapped
  // underline the menu holds the underline's own storage.
  std::shared_ptr<VXTextSelectionStorage> storage = menu->textSelectionStorage();
  if (!storage || !context_ || !indexPathForCurrentPage_) return;
  // The ends go out in reading order, the end character inclusive: an end at
  // the very start of a paragraph stands for the last character before it.
  const uint64_t chapter = indexPathChapter(*indexPathForCurrentPage_);
  auto [low, high] = orderedEnds(*storage);
  uint64_t endParagraph = high.paragraphIndex, endCharacter = 0;
  // The stored end is exclusive: 12 becomes 11 in the location that goes out.
  if (high.relativeCharacterIndex > 0) {
    endCharacter = high.relativeCharacterIndex - 1;
  } else if (high.paragraphIndex > low.paragraphIndex) {
    uint64_t paragraphs = context_->numberOfParagraphsInChapter(chapter);
    if (paragraphs == LXReaderQorNotFound) paragraphs = 0;
    // The walk goes backwards and skips empty paragraphs, down to and including the first selected
    // one. From {2, 5} to {4, 0} with paragraph 3 empty and 80 characters in paragraph 2, the end
    // becomes character 79 of paragraph 2. If none has text, the end stays at character 0 of its
    // own paragraph.
    for (uint64_t p = std::min(high.paragraphIndex, paragraphs); p-- > low.paragraphIndex;) {
      const NSRange range = context_->rangeOfCharactersForParagraphAtIndex(p, chapter);
      if (range.location == NSNotFound || range.length == 0) continue;
      endParagraph = p;
      endCharacter = range.length - 1;
      break;
    }
  }
  // Paragraph indices are turned into block IDs here; the character offsets remain relative to
  // their paragraphs.
  const LXReaderExternalLocation location{chapter, context_->blockIDForParagraphAtIndex(low.paragraphIndex, chapter),
                                          low.relativeCharacterIndex,
                                          context_->blockIDForParagraphAtIndex(endParagraph, chapter), endCharacter};
  // The selection and its menu are reset only when the choice was carried out; otherwise the
  // selection stays as it is.
  if (didSelectMenuItemAtExternalLocation(type, location, menu->sourceRect())) resetCurrentSelection(true);
}

bool LXReaderViewController::didSelectMenuItemAtExternalLocation(uint64_t type, const LXReaderExternalLocation& l,
                                                                 CGRect rect) {
  // The delegate is asked first, and its true ends the matter. When it declines or there is no
  // delegate, only copying has a fallback here; the other types report false.
  Ref<LXReaderViewControllerDelegate> d = delegate();
  if (d) {
    switch (type) {
      case 0: if (d->readerViewControllerDidUnderlineExternalLocation(*this, l, rect)) return true; break;
      case 1: if (d->readerViewControllerDidCancelUnderlineAtExternalLocation(*this, l, rect)) return true; break;
      case 2: if (d->readerViewControllerDidAnnotateAtExternalLocation(*this, l, rect)) return true; break;
      case 3: if (d->readerViewControllerDidRecommendExternalLocation(*this, l, rect)) return true; break;
      case 4: if (d->readerViewControllerDidCopyExternalLocation(*this, l, rect)) return true; break;
      case 5: if (d->readerViewControllerDidReportErratumAtExternalLocation(*this, l, rect)) return true; break;
    }
  }
  if (type != kMenuItemTypeCopy || !context_) return false;
  const ZKThemeStyle theme = context_->themeStyleType() == 1 ? ZKThemeStyleDark : ZKThemeStyleLight;
  // The built-in copy takes its text from the same external location the delegate was offered, so
  // both work from the same range.
  LXReaderCopyPassage(LXReaderDisplayStringWithExternalLocation(*context_, l, true), *context_->publication(), theme);
  return true;
}

void LXReaderViewController::selectionMenuDidSelectAuxiliaryItem(const LXReaderScreenMenuAuxiliaryItem& item) {
  Ref<LXReaderViewControllerDelegate> d = delegate();
  switch (item.itemType) {
    case kAuxiliaryItemURL:
    case kAuxiliaryItemMailURL:
      // Without a delegate nothing is opened, but the selection is still closed at the end, as
      // after any handled item.
      if (d) d->readerViewControllerDidOpenURL(*this, item.textualRepresentation);
      break;
    case kAuxiliaryItemTerminology:
      if (d) d->readerViewControllerDidDefineTerminology(*this, item.textualRepresentation);
      break;
    default:
      ZKFatal("Unrecognized auxiliary item %lu.", static_cast<unsigned long>(item.itemType));
  }
  resetCurrentSelection(true);
}

// --- Closing

bool LXReaderViewController::resetCurrentSelection(bool animated) {
  // The result tells whether there was anything to close: true for a selection or an open menu,
  // false when neither was there.
  Ref<LXReaderSelectionMenuInterface> menu = LXReaderScreenNeighbours::selectionMenu();
  if (!currentTextSelection_) {
    if (!menu->isVisible()) return false;
    menu->dismissAnimated(animated);
    return true;
  }
  if (menu->isVisible()) menu->dismissAnimated(animated);
  // The selection is cleared before the pages redraw, or they would draw it once more.
  setCurrentTextSelection(nullptr);
  indexPathForPageBeganContentSelection_.reset();
  redisplayTextSelectionsOfVisiblePages();
  return true;
}

bool LXReaderViewController::hideFootnotePopover(bool animated) {
  Ref<LXReaderFootnotePopoverInterface> popover = LXReaderScreenNeighbours::footnotePopover();
  if (!popover->isVisible()) return false;
  popover->dismissAnimated(animated);
  return true;
}

bool LXReaderViewController::isFootnotePopoverVisible() const {
  return LXReaderScreenNeighbours::footnotePopover()->isVisible();
}

bool LXReaderViewController::isSelectionMenuVisible() const {
  return LXReaderScreenNeighbours::selectionMenu()->isVisible();
}

void LXReaderViewController::closeTransientsForSelection(bool footnote, bool selection, bool highlight) {
  // The control center or settings view is hidden whatever the flags say; the flags choose only
  // among the other three.
  hideControlCenterOrSettingsView(true);
  if (footnote) hideFootnotePopover(true);
  if (selection) resetCurrentSelection(true);
  if (highlight) resetHighlightedAnnotation(true);
}

void LXReaderViewController::redisplayTextSelectionsOfVisiblePages() {
  if (!readerView_) return;
  // Visible views need not be content pages; the others fail the cast and are skipped.
  for (const Ref<LXReaderPageView>& view : readerView_->visibleViews())
    if (auto* content = dynamic_cast<LXReaderContentPageView*>(view.get())) content->redisplayTextSelections();
}

// --- Footnotes and images

void LXReaderViewController::readerContentPageViewDidTapFootnoteAtPoint(LXReaderContentPageView& view, CGPoint,
                                                                        uint64_t footnoteID, CGRect footnoteImageRect,
                                                                        uint64_t, uint64_t chapter) {
  // A footnote is told apart by context, ID and chapter together, because the popover is shared
  // and an ID alone might match a footnote in another chapter.
  Ref<LXReaderFootnotePopoverInterface> popover = LXReaderScreenNeighbours::footnotePopover();
  // A second tap on the mark shown closes its footnote.
  if (popover->isVisible() && popover->context() == context_ && popover->footnoteID() == footnoteID &&
      popover->chapterIndex() == chapter) {
    popover->dismissAnimated(true);
    return;
  }
  // The popover is left out of the closing because it is about to be given the new footnote and
  // presented again.
  closeTransientsForSelection(false, true, true);
  popover->setContext(context_);
  popover->setFootnoteID(footnoteID);
  popover->setChapterIndex(chapter);
  popover->presentFromRect(footnoteImageRect, view.selfAs<UIView>(), true);
}

void LXReaderViewController::readerContentPageViewDidTapExpandableImageAtPoint(LXReaderContentPageView&, CGPoint,
                                                                               uint64_t imageBlockID, CGRect, uint64_t,
                                                                               uint64_t chapter) {
  // The viewer's callbacks hold the controller weakly, so they do not keep it alive and do nothing
  // once it is gone.
  Weak<LXReaderViewController> weak = selfAs<LXReaderViewController>();
  LXReaderExpandedImageViewerAnswers answers;
  answers.willDismiss = [weak](uint64_t blockID, uint64_t chapterIndex, bool, bool changed) {
    if (Ref<LXReaderViewController> self = weak.lock())
      self->readerExpandedImageViewerWillDismiss(blockID, chapterIndex, changed);
  };
  answers.recommend = [weak](uint64_t blockID, uint64_t chapterIndex, UIView& button, CGPoint point) {
    if (Ref<LXReaderViewController> self = weak.lock())
      self->readerExpandedImageViewerDidClickRecommendButton(blockID, chapterIndex, button, point);
  };
  Ref<UIViewController> viewer =
      LXReaderScreenNeighbours::makeExpandedImageViewer(context_, imageBlockID, chapter, std::move(answers));
  // When no viewer could be made for the image, the tap has no further effect.
  if (viewer) presentViewController(viewer, true);
}

void LXReaderViewController::readerExpandedImageViewerWillDismiss(uint64_t imageBlockID, uint64_t chapterIndex,
                                                                  bool changed) {
  // When the viewer reports a change, the reader goes to the image it closed on. The image's block
  // serves as both start and end, at character 0, so the location covers just that block.
  if (changed) setExternalLocation({chapterIndex, imageBlockID, 0, imageBlockID, 0}, false);
}

void LXReaderViewController::readerExpandedImageViewerDidClickRecommendButton(uint64_t imageBlockID,
                                                                              uint64_t chapterIndex, UIView& button,
                                                                              CGPoint point) {
  if (Ref<LXReaderViewControllerDelegate> d = delegate())
    d->readerViewControllerDidRecommendImageWithBlockID(*this, imageBlockID, chapterIndex, button, point);
}
