/*
 * Builds two windows that show the text kit at work. One stacks labels, a text view and a
 * magnified page from top to bottom; the other fills most of the window with a single page that
 * carries highlights and an underline. In both, `demoPage` typesets the same sample text and
 * `addPageLayer` draws the resulting page on a GL layer. `DemoMarks` sits between the two steps:
 * it needs a page already laid out and hands its marks to the layer while the page is rendered.
 */
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "tools/qor/KitDemos.h"
#include "tools/qor/RgbColor.h"
#include "vxkit/VXAttributedStringBridge.h"
#include "vxkit/VXCAEAGLLayer.h"
#include "vxkit/VXLabel.h"
#include "vxkit/VXLayoutEngineTextSelection.h"
#include "vxkit/VXMagnifierLayer.h"
#include "vxkit/VXTextSelectionMnemonicProvider.h"
#include "vxkit/VXTextView.h"

namespace {

// The newline splits the text into two paragraphs, and `DemoMarks` addresses them by paragraph
// number and offset. Changing the text moves the marks; the second paragraph has to stay longer
// than 100 characters for the underline.
const char* kPageText =
    "The engine breaks every paragraph into lines by optimum fit, cuts the lines into pages and draws them "
    "itself; the kit shows the page as a texture and draws the reader's marks around it.\n"
    "Highlights lie under the text, underlines and the two handles of a selection over it, each handle a "
    "thin line with a round head.";

// A page of kPageText as wide as `width`, unpaginated.
struct DemoPage {
  // The engine is kept beside its page because the marks are computed from both. `page` is null if
  // the layout failed, and users have to test it.
  Ref<VXLayoutEngine> engine;
  Ref<VXPage> page;
};

DemoPage demoPage(double width, double fontSize) {
  auto text = NSAttributedString::create(kPageText, {{NSFontAttributeName, UIFont::systemFontOfSize(fontSize)},
                                                     {NSForegroundColorAttributeName, rgb(30, 30, 34)}});
  DemoPage demo;
  // The box is 10000 high so that height does not limit the sample. Pagination is switched off
  // before `layout()`, which leaves the whole text on page 0.
  demo.engine = VXLayoutEngine::layoutEngineWithEntity(vx_entity(*text), vx_styleSheet(*text), {width, 10000});
  demo.engine->setAllowsPagination(false);
  if (demo.engine->layout()) demo.page = demo.engine->pageAtIndex(0);
  return demo;
}

// Two highlighted passages with handles and one underline on a demo page.
class DemoMarks : public VXTextSelectionMnemonicProvider {
 public:
  // Needs a demo with a page, since `demo.page` is dereferenced for each mark; `kitGLDemo` makes
  // the marks only if there is one.
  explicit DemoMarks(DemoPage& demo) {
    auto mark = [&](uint64_t kind, VXTextLocation start, VXTextLocation end) {
      return textSelectionMnemonic(*demo.engine, kind, start, end, *demo.page);
    };
    // A mark that comes back null is left out, so the counts below cover real marks only and no
    // accessor hands out null. Kind 1 goes to the highlights and kind 0 to the underlines.
    if (auto first = mark(1, {0, 4}, {0, 70})) highlights_.push_back(first);
    if (auto second = mark(1, {1, 0}, {1, 40})) highlights_.push_back(second);
    if (auto underline = mark(0, {1, 54}, {1, 100})) underlines_.push_back(underline);
    // The bitmap is 24 pixels square at scale 2, so the 12-point circle fills it, and the image
    // made from it at the same scale is 12 points wide.
    Ref<CGContext> context = CGContext::createBitmap(24, 24, 2);
    // The same blue as the pin colour below, written as fractions: 41/255 is about 0.16, 107/255
    // about 0.42 and 230/255 about 0.9. Change both together, or the head no longer matches its
    // line.
    context->setFillColor({0.16, 0.42, 0.9, 1});
    context->fillEllipseInRect({0, 0, 12, 12});
    head_ = UIImage::imageWithCGImage(context->makeImage(), 2);
  }
  Ref<UIColor> backgroundSelectionColor() override { return rgb(255, 214, 92); }
  Ref<UIColor> backgroundSelectionPinColor() override { return rgb(41, 107, 230); }
  Ref<UIImage> backgroundSelectionPinHeadImage() override { return head_; }
  Ref<UIColor> underlineSelectionColor() override { return rgb(220, 70, 60); }
  uint64_t numberOfBackgroundSelections() override { return highlights_.size(); }
  // The index is not checked; it has to stay below the count given by the method above. The same
  // holds for the underlines.
  Ref<VXTextSelectionMnemonicInfo> backgroundSelectionMnemonicAtIndex(uint64_t i) override { return highlights_[i]; }
  uint64_t numberOfUnderlineSelections() override { return underlines_.size(); }
  Ref<VXTextSelectionMnemonicInfo> underlineSelectionMnemonicAtIndex(uint64_t i) override { return underlines_[i]; }

 private:
  std::vector<Ref<VXTextSelectionMnemonicInfo>> highlights_, underlines_;
  Ref<UIImage> head_;
};

// A GL page layer in a view of the window, the page drawn at its top left.
Ref<VXCAEAGLLayer> addPageLayer(UIWindow& window, CGRect frame, DemoPage& demo, VXTextSelectionMnemonicProvider* marks) {
  // The window owns the host view and the host's layer owns the page layer, so a caller may drop
  // the returned reference.
  Ref<UIView> host = UIView::create(frame);
  window.addSubview(host);
  Ref<VXCAEAGLLayer> layer = VXCAEAGLLayer::layer();
  layer->setBackgroundColor(CGColor{1, 1, 1, 1});
  // The frame is relative to the host, so its origin is zero and only the size is taken from
  // `frame`.
  layer->setFrame({0, 0, frame.size.width, frame.size.height});
  host->layer()->addSublayer(layer);
  // Has to come before `renderPage`: `kitGLDemo` frees its marks on return and relies on their
  // being drawn during that call.
  layer->setVisible(true);
  // Without a page the layer stays plain white.
  if (demo.page) {
    const double inset = 12;
    // The vertical position counts from the bottom edge, so the page's height is subtracted to
    // keep its top 12 below the layer's top. A page 90 high in a layer 130 high goes to 28; one
    // 150 high goes to -32, and its lower end is cut off.
    layer->renderPage(demo.page, {inset, frame.size.height - inset - demo.page->size().height}, nullptr, marks);
  }
  return layer;
}

}  // namespace

Ref<UIWindow> kitTextDemo() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(250, 249, 246));
  const double width = window->bounds().size.width;
  const double inner = width - 40;
  double y = 30;
  // Places a label at the running `y` and moves `y` past it with a gap of 10: a label 30 high at
  // 30 puts the next one at 70. The height is measured here, so text, font and insets have to be
  // set before the call.
  auto add = [&](const Ref<VXLabel>& label) {
    const CGSize size = label->sizeThatFits({inner, 1000});
    label->setFrame({20, y, inner, size.height});
    label->layoutSubviews();
    window->addSubview(label);
    y += size.height + 10;
  };

  Ref<VXLabel> title = VXLabel::create();
  title->setFont(UIFont::boldSystemFontOfSize(24));
  title->setText("Reading list \u00B7 \u9605\u8BFB\u6E05\u5355");
  add(title);

  Ref<VXLabel> chinese = VXLabel::create();
  // Zero lifts the line limit, so this text may wrap, and `add` then takes its full height.
  chinese->setNumberOfLines(0);
  chinese->setFont(UIFont::systemFontOfSize(17));
  chinese->setTextColor(rgb(90, 90, 100));
  chinese->setText("\u4E66\u5E97\u91CC\u7684\u6BCF\u4E00\u672C\u4E66\u90FD\u53EF\u4EE5\u5148\u8BD5\u8BFB\uFF0C"
                   "\u6392\u7248\u7531\u6211\u4EEC\u81EA\u5DF1\u7684\u5F15\u64CE\u5B8C\u6210\u3002");
  add(chinese);

  Ref<VXLabel> formula = VXLabel::create();
  formula->setFont(UIFont::systemFontOfSize(18));
  formula->setTextAlignment(NSTextAlignmentCenter);
  formula->setText("\u222B\u2080\u00B9 x\u00B2 dx = \u2153    a\u00B2 + b\u00B2 = c\u00B2    \u2211 1/n\u00B2 = \u03C0\u00B2/6");
  add(formula);

  Ref<VXLabel> shadowed = VXLabel::create();
  shadowed->setFont(UIFont::systemFontOfSize(20));
  shadowed->setTextColor(rgb(40, 90, 200));
  shadowed->setShadowColor(rgb(0, 0, 0, 0.5));
  shadowed->setShadowRadius(2);
  shadowed->setShadowOffset({1, 2});
  shadowed->setText("A caption with a soft shadow");
  add(shadowed);

  Ref<VXLabel> truncated = VXLabel::create();
  truncated->setFont(UIFont::systemFontOfSize(16));
  // The insets are set before `add`, so the measured height can take them into account.
  truncated->setTextInset({4, 8, 4, 8});
  truncated->setBackgroundColor(rgb(235, 232, 225));
  truncated->setText("One line only: a note far too long for its label ends at the tail of the line with a mark");
  add(truncated);

  Ref<VXTextView> notes = VXTextView::create({20, y, inner, 150});
  notes->setBackgroundColor(rgb(255, 255, 255));
  notes->setTextInset({6, 10, 6, 10});
  notes->setFont(UIFont::systemFontOfSize(15));
  notes->setTextAlignment(NSTextAlignmentJustified);
  notes->setText(
      "A text view holds one label without a line limit, as high as its text. Footnotes and notes are set by "
      "the same engine as the pages, so they break and justify their lines the same way.\n"
      "\u811A\u6CE8\u548C\u7B14\u8BB0\u4E5F\u7531\u540C\u4E00\u4E2A\u5F15\u64CE\u6392\u7248\u3002");
  window->addSubview(notes);
  // The inner label is laid out by hand, as `add` does for the plain labels.
  notes->label()->layoutSubviews();
  y += 160;

  // A loupe of level 2 over a page on an OpenGL ES layer.
  const double pageHeight = 130;
  // The text is 24 narrower than the layer, which leaves the inset of 12 used by `addPageLayer` on
  // either side.
  DemoPage demo = demoPage(inner - 24, 13);
  Ref<VXCAEAGLLayer> page = addPageLayer(*window, {20, y, inner, pageHeight}, demo, nullptr);
  // The loupe's right edge lines up with the page's. It starts 40 above the page's lower edge, so
  // 40 of its 110 points cover the page and 70 hang below. It is added after the page to lie on
  // top of it.
  Ref<UIView> loupeHost = UIView::create({width - 20 - 110, y + pageHeight - 40, 110, 110});
  loupeHost->layer()->setBorderWidth(2);
  loupeHost->layer()->setBorderColor({0.35, 0.35, 0.4, 1});
  window->addSubview(loupeHost);
  Ref<VXMagnifierLayer> loupe = VXMagnifierLayer::layer();
  loupe->setFrame({0, 0, 110, 110});
  loupeHost->layer()->addSublayer(loupe);
  loupe->setVisible(true);
  // Target, level and point are set before `display()`, which draws the loupe from them. The page
  // has been rendered by then.
  loupe->setTarget(page->magnifiable());
  loupe->setMagnificationLevel(2);
  loupe->setMagnificationPoint({70, 30});
  loupe->display();
  window->makeKeyAndVisible();
  return window;
}

Ref<UIWindow> kitGLDemo() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(236, 234, 228));
  const CGRect bounds = window->bounds();
  const CGRect frame{16, 40, bounds.size.width - 32, bounds.size.height - 80};
  // The text is as wide as the layer less 12 on each side: a window 320 wide gives a frame of 288
  // and text of 264, set at 17 points. Windows wider than 500 use 22.
  DemoPage demo = demoPage(frame.size.width - 24, bounds.size.width > 500 ? 22 : 17);
  // The layer is visible, so it draws the marks at once and keeps no reference to them.
  std::unique_ptr<DemoMarks> marks(demo.page ? new DemoMarks(demo) : nullptr);
  // The marks may be null here, when there is no page, and then nothing is rendered either.
  addPageLayer(*window, frame, demo, marks.get());
  window->makeKeyAndVisible();
  return window;
}
