#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tools/qor/Command.h"

namespace {

const QorCommand& command();

Ref<UIColor> rgb(int r, int g, int b, double a = 1) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a); }

// A band drawn in drawRect: a two-stop gradient under a tiled check pattern.
class GradientBand : public UIView {
 public:
  using UIView::UIView;
  void drawRect(CGRect rect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    Ref<CGGradient> gradient = CGGradient::create({{0.16, 0.38, 0.85, 1}, {0.55, 0.22, 0.75, 1}});
    context->drawLinearGradient(*gradient, {0, 0}, {rect.size.width, 0},
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    Ref<CGContext> tile = CGContext::createBitmap(2, 2);
    tile->setFillColor({1, 1, 1, 0.18});
    tile->fillRect(CGRectMake(0, 0, 1, 1));
    tile->fillRect(CGRectMake(1, 1, 1, 1));
    context->clipToRect(CGRectMake(0, rect.size.height - 16, rect.size.width, 16));
    context->drawTiledImage(CGRectMake(0, 0, 8, 8), *tile->makeImage());
  }
};

Ref<UIView> box(CGRect frame, const Ref<UIColor>& color) {
  Ref<UIView> view = UIView::create(frame);
  view->setBackgroundColor(color);
  return view;
}

// The layer features: corners, borders, shadows, masks, shapes under both fill
// rules, an image chosen by scale, a tinted template, rotation, fading and perspective.
Ref<UIWindow> layersDemo() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(244, 242, 238));
  double width = window->bounds().size.width;
  double column = std::floor((width - 60) / 2);

  auto band = std::make_shared<GradientBand>(CGRectMake(0, 20, width, 80));
  window->addSubview(band);

  Ref<UIView> card = box(CGRectMake(20, 120, column, 120), UIColor::whiteColor());
  card->layer()->setCornerRadius(14);
  card->layer()->setBorderWidth(2);
  card->layer()->setBorderColor({0.85, 0.55, 0.2, 1});
  card->layer()->setShadowOpacity(0.35);
  card->layer()->setShadowRadius(6);
  card->layer()->setShadowOffset({0, 4});
  window->addSubview(card);
  Ref<UIImageView> badge = UIImageView::create(UIImage::imageNamed("DemoBadge"));
  badge->setCenter({column / 2, 60});
  card->addSubview(badge);

  Ref<UIView> clipped = box(CGRectMake(40 + column, 120, column, 120), rgb(40, 160, 120));
  clipped->setClipsToBounds(true);
  clipped->layer()->setCornerRadius(30);
  clipped->addSubview(box(CGRectMake(column / 2, 60, column, 120), rgb(250, 210, 60)));
  window->addSubview(clipped);

  // Two rings, even-odd and non-zero, side by side.
  for (int i = 0; i < 2; ++i) {
    Ref<CAShapeLayer> ring = CAShapeLayer::layer();
    ring->setFrame(CGRectMake(20 + i * (column + 20), 260, column, 110));
    CGPath path;
    double d = std::min(column, 110.0);
    path.addEllipseInRect(CGRectMake((column - d) / 2, 0, d, d));
    path.addEllipseInRect(CGRectMake((column - d) / 2 + d / 4, d / 4, d / 2, d / 2));
    ring->setPath(path);
    ring->setFillRule(i == 0 ? kCAFillRuleEvenOdd : kCAFillRuleNonZero);
    ring->setFillColor(CGColor{0.85, 0.25, 0.3, 1});
    ring->setStrokeColor(CGColor{0.3, 0.1, 0.1, 1});
    ring->setLineWidth(2);
    window->layer()->addSublayer(ring);
  }

  // A square masked by a disc.
  Ref<UIView> masked = box(CGRectMake(20, 390, 100, 100), rgb(60, 90, 200));
  Ref<CAShapeLayer> disc = CAShapeLayer::layer();
  disc->setFrame(masked->bounds());
  CGPath discPath;
  discPath.addEllipseInRect(CGRectMake(0, 0, 100, 100));
  disc->setPath(discPath);
  masked->layer()->setMask(disc);
  masked->addSubview(box(CGRectMake(0, 0, 50, 50), rgb(250, 250, 250)));
  window->addSubview(masked);

  Ref<UIImageView> tinted =
      UIImageView::create(UIImage::imageNamed("DemoBadge")->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
  tinted->setTintColor(rgb(130, 60, 170));
  tinted->setCenter({170, 440});
  window->addSubview(tinted);

  // Rotated, faded and in perspective.
  Ref<UIView> under = box(CGRectMake(width - 150, 400, 110, 70), rgb(30, 30, 30));
  window->addSubview(under);
  Ref<UIView> rotated = box(CGRectMake(width - 140, 390, 90, 50), rgb(240, 120, 40));
  rotated->setTransform(CGAffineTransformMakeRotation(M_PI / 12));
  window->addSubview(rotated);
  Ref<UIView> faded = box(CGRectMake(width - 120, 430, 90, 60), rgb(40, 170, 230));
  faded->setAlpha(0.5);
  window->addSubview(faded);
  Ref<UIView> tilted = box(CGRectMake(20, 510, width - 40, 50), rgb(110, 180, 90));
  CATransform3D perspective = CATransform3DIdentity;
  perspective.m34 = -1.0 / 400;
  // Turned about the vertical axis: drawn by its affine part, a narrower bar.
  tilted->layer()->setTransform(CATransform3DRotate(perspective, 0.9, 0, 1, 0));
  window->addSubview(tilted);

  window->makeKeyAndVisible();
  return window;
}

class ColorScreen : public UIViewController {
 public:
  ColorScreen(Ref<UIColor> color, std::string title) : color_(std::move(color)) { setTitle(std::move(title)); }
  void viewDidLoad() override {
    view()->setBackgroundColor(color_);
    Ref<UIView> stripe = box(CGRectMake(20, 20, 200, 40), UIColor::colorWithWhite(0.5, 0.25));
    stripe->layer()->setCornerRadius(8);
    view()->addSubview(stripe);
  }

 private:
  Ref<UIColor> color_;
};

// A navigation stack two deep with a form sheet over it (full screen on phones).
Ref<UIWindow> navigationDemo() {
  Ref<UIWindow> window = UIWindow::create();
  auto root = std::make_shared<ColorScreen>(rgb(230, 236, 245), "Library");
  auto navigation = UINavigationController::createWithRootViewController(root);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  pumpMainUntilIdle();
  navigation->pushViewController(std::make_shared<ColorScreen>(rgb(250, 240, 225), "Book"), false);
  pumpMainUntilIdle();
  // Presented inside a navigation controller of its own, so the sheet wears a bar.
  auto sheet = UINavigationController::createWithRootViewController(std::make_shared<ColorScreen>(rgb(255, 255, 255), "Sheet"));
  sheet->setModalPresentationStyle(UIModalPresentationFormSheet);
  sheet->setPreferredContentSize({480, 400});
  navigation->presentViewController(sheet, false);
  pumpMainUntilIdle();
  return window;
}


// A field whose text keeps clear of its rounded border.
class PaddedField : public UITextField {
 public:
  using UITextField::UITextField;
  CGRect textRectForBounds(CGRect bounds) const override { return CGRectInset(UITextField::textRectForBounds(bounds), 10, 0); }
};

Ref<UITextField> field(double y, double width, const CGColor& border) {
  auto made = std::make_shared<PaddedField>(CGRectMake(20, y, width, 36));
  made->setFont(UIFont::systemFontOfSize(16));
  made->setBackgroundColor(UIColor::whiteColor());
  made->layer()->setBorderWidth(1);
  made->layer()->setBorderColor(border);
  made->layer()->setCornerRadius(6);
  return made;
}

// Text: labels in Latin and CJK, truncation at the tail, justified lines with
// rich runs, and a field being edited over the keyboard's place.
Ref<UIWindow> textDemo() {
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(rgb(250, 249, 246));
  const double width = window->bounds().size.width;
  const double inner = width - 40;
  double y = 30;
  auto addLabel = [&](const Ref<UILabel>& label, double height) {
    label->setFrame(CGRectMake(20, y, inner, height));
    window->addSubview(label);
    y += height + 12;
  };

  Ref<UILabel> title = UILabel::create();
  title->setFont(UIFont::boldSystemFontOfSize(24));
  title->setText("Reading list \u00B7 \u9605\u8BFB\u6E05\u5355");
  addLabel(title, title->intrinsicContentSize().height);

  Ref<UILabel> chinese = UILabel::create();
  chinese->setFont(UIFont::systemFontOfSize(17));
  chinese->setTextColor(rgb(90, 90, 100));
  chinese->setText("\u4E66\u5E97\u91CC\u7684\u6BCF\u4E00\u672C\u4E66\u90FD\u53EF\u4EE5\u5148\u8BD5\u8BFB\u3002");
  addLabel(chinese, chinese->intrinsicContentSize().height);

  Ref<UILabel> truncated = UILabel::create();
  truncated->setFont(UIFont::systemFontOfSize(16));
  truncated->setText("A title far too long for one line ends in an ellipsis at the tail of the label");
  truncated->setBackgroundColor(rgb(235, 232, 225));
  addLabel(truncated, truncated->intrinsicContentSize().height);

  Ref<UILabel> twoLines = UILabel::create();
  twoLines->setFont(UIFont::systemFontOfSize(15));
  twoLines->setNumberOfLines(2);
  twoLines->setPreferredMaxLayoutWidth(inner);
  twoLines->setText("Two lines at most: the cover title wraps once and whatever is left after the second line is cut "
                    "short with the same mark, however much more text there is to come.");
  twoLines->setBackgroundColor(rgb(235, 232, 225));
  addLabel(twoLines, twoLines->intrinsicContentSize().height);

  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = NSTextAlignmentJustified;
  style->lineSpacing = 3;
  auto body = NSMutableAttributedString::create(
      "Justified paragraphs spread their words to both edges, all but the last line. Runs keep their own "
      "looks: bold, underlined, struck through, outlined, and coloured text sit in one paragraph, and "
      "\u4E2D\u6587 falls back to its own face within the same line.",
      {{NSFontAttributeName, UIFont::systemFontOfSize(15)}, {NSParagraphStyleAttributeName, style},
       {NSForegroundColorAttributeName, rgb(40, 40, 40)}});
  auto mark = [&](const std::string& word, const char* name, NSAttributeValue value) {
    const std::u16string needle = utf8ToUtf16Lossy(word);
    const size_t at = body->utf16().find(needle);
    if (at != std::u16string::npos) body->addAttribute(name, std::move(value), {at, needle.size()});
  };
  mark("bold", NSFontAttributeName, UIFont::boldSystemFontOfSize(15));
  mark("underlined", NSUnderlineStyleAttributeName, double(NSUnderlineStyleSingle));
  mark("struck through", NSStrikethroughStyleAttributeName, 1.0);
  mark("outlined", NSStrokeWidthAttributeName, 3.0);
  mark("coloured", NSForegroundColorAttributeName, rgb(200, 60, 50));
  Ref<UILabel> paragraph = UILabel::create();
  paragraph->setNumberOfLines(0);
  paragraph->setPreferredMaxLayoutWidth(inner);
  paragraph->setAttributedText(body);
  addLabel(paragraph, paragraph->intrinsicContentSize().height);

  Ref<UITextField> search = field(y, inner, {0.75, 0.75, 0.78, 1});
  search->setPlaceholder("Search the store");
  window->addSubview(search);
  y += 48;
  Ref<UITextField> typed = field(y, inner, {0.2, 0.45, 0.9, 1});
  window->addSubview(typed);

  window->makeKeyAndVisible();
  typed->becomeFirstResponder();
  UIKeyboard::typeText("Typed \u4E66 text");
  // Where the keyboard would be.
  Ref<UIView> keyboard = box(UIKeyboard::frame(), rgb(208, 211, 218));
  window->addSubview(keyboard);
  return window;
}

int run(const QorArguments& args) {
  if (args.size() != 2) return qorUsageError(command());
  auto deviceOption = args.options.find("--device");
  const std::string device = deviceOption == args.options.end() ? "" : deviceOption->second;
  const bool tree = args.hasFlag("--tree");
  std::optional<ScopedDeviceProfile> profile;
  if (!device.empty()) {
    if (!DeviceProfile::named(device)) return qorFailure("ui-render", "unknown device profile '" + device + "'");
    profile.emplace(device);
  }
  Ref<UIWindow> window;
  if (args[0] == "layers") window = layersDemo();
  else if (args[0] == "navigation") window = navigationDemo();
  else if (args[0] == "text") window = textDemo();
  else return qorFailure("ui-render", "unknown demo '" + args[0] + "' (known: layers, navigation, text)");
  window->layoutIfNeeded();
  Ref<CGImage> image = window->snapshotImage();
  if (!image || !image->pngData().writeToFile(args[1])) {
    return qorFailure("ui-render", "cannot write " + args[1]);
  }
  if (tree) std::fputs(window->recursiveDescription().c_str(), stdout);
  return 0;
}

const QorCommand& command() {
  static const QorCommand c{"ui-render", "DEMO OUT.png [--device PROFILE] [--tree]",
                            "Render a demo window (layers, navigation, text) to a PNG at the screen's scale; --tree prints its views",
                            run, "--device", "--tree"};
  return c;
}

QorCommandRegistration registration(command());

}  // namespace
