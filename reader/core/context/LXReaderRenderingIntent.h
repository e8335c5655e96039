#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/UIColor.h"
#include "vxkit/VXPage.h"
#include "vxkit/VXTextSelection.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

class LXReaderAnnotation;
class LXReaderContext;

// What the reader keeps beside a page for as long as the page lives. The render
// job sets the colour, the context and the two indexes; the reader screen sets
// the rest, replacing a list whole, never editing it. Any thread.

// The theme's page background at render time; nullptr when unset.
Ref<UIColor> lx_reader_backgroundColor(const VXPage& page);
void lx_reader_setBackgroundColor(VXPage& page, Ref<UIColor> color);
// The context that rendered the page; not kept alive by the page.
Ref<LXReaderContext> lx_reader_context(const VXPage& page);
void lx_reader_setContext(VXPage& page, const Ref<LXReaderContext>& context);
// All ones when unset; setting all ones clears the tag.
uint64_t lx_reader_chapterIndex(const VXPage& page);
void lx_reader_setChapterIndex(VXPage& page, uint64_t chapterIndex);
uint64_t lx_reader_pageIndex(const VXPage& page);
void lx_reader_setPageIndex(VXPage& page, uint64_t pageIndex);

// The underlines to draw on the page; nullopt until set.
using LXReaderSelectionMnemonics = std::vector<Ref<VXTextSelectionMnemonicInfo>>;
std::optional<LXReaderSelectionMnemonics> lx_reader_underlineSelectionMnemonics(const VXPage& page);
void lx_reader_setUnderlineSelectionMnemonics(VXPage& page, std::optional<LXReaderSelectionMnemonics> mnemonics);
// The outline of each underline with the selection it covers; nullopt until set.
using LXReaderSelectionRects = std::vector<std::pair<CGPath, std::shared_ptr<VXTextSelectionStorage>>>;
std::optional<LXReaderSelectionRects> lx_reader_selectionRects(const VXPage& page);
void lx_reader_setSelectionRects(VXPage& page, std::optional<LXReaderSelectionRects> rects);
// The annotations whose marks the page shows; nullopt until set.
using LXReaderAnnotations = std::vector<Ref<LXReaderAnnotation>>;
std::optional<LXReaderAnnotations> lx_reader_annotations(const VXPage& page);
void lx_reader_setAnnotations(VXPage& page, std::optional<LXReaderAnnotations> annotations);

// The chapter a selection was begun in, kept like a page's chapter tag.
uint64_t lx_reader_chapterIndex(const VXTextSelection& selection);
void lx_reader_setChapterIndex(VXTextSelection& selection, uint64_t chapterIndex);
