/*
 * Lays out one window that shows the kit's colours, fonts, separators, buttons and image copies
 * from top to bottom. A running `y` carries the position: each block is placed at `y` and then
 * adds its own height and a gap, so blocks have to stay in order and a change of height needs the
 * matching step changed. The button section is built twice by `buttonPanel`, in light and in dark,
 * and the panels stand side by side. A panel finds its own height while it is filled, and what
 * follows is placed by that height.
 */
#include <string>
#include <vector>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tools/qor/KitButtonsDemo.h"
#include "ui/ZKKitInstall.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/controls/LXDismissButton.h"
#include "ui/controls/LXGoBackButton.h"
#include "ui/controls/LXPrimaryButton.h"
#include "ui/controls/LXReaderBorderedButton.h"
#include "ui/controls/LXReaderMotherfuckingButton.h"
#include "ui/controls/LXReaderOverlayButton.h"
#include "ui/controls/ZKSelectionIndicatorView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// A null font means the small 11-point one, so only the font samples pass their own.
Ref<UILabel> caption(const std::string& text, CGRect frame, const Ref<UIColor>& color, Ref<UIFont> font = nullptr) {
  Ref<UILabel> label = UILabel::create(frame);
  label->setText(text);
  label->setFont(font ? font : zk_systemFontOfSize(11));
  label->setTextColor(color);
  return label;
}

// The string carries a font but no colour, which leaves the colour to the button that shows it.
Ref<NSAttributedString> title(const std::string& text, double size = 14) {
  return NSAttributedString::create(text, {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(size))}});
}

// A small picture with colour and transparency in it, for the image copies:
// the tinted copy shows its shape, the rounded one its clipped corners.
Ref<UIImage> sampleImage() {
  // Red fills the upper half and blue the lower left quarter. The yellow circle runs from 22 to
  // 46, overlapping both by 2, and the rest of the lower right quarter stays transparent.
  return zk_imageWithSize({48, 48}, 0, [](CGContext& context, CGRect) {
    context.setFillColor(zk_redColor()->CGColor());
    context.fillRect(CGRectMake(0, 0, 48, 24));
    context.setFillColor(zk_blueColor()->CGColor());
    context.fillRect(CGRectMake(0, 24, 24, 24));
    context.setFillColor(zk_yellowColor()->CGColor());
    context.fillEllipseInRect(CGRectMake(22, 22, 24, 24));
  });
}

// One panel of every button class in one theme.
Ref<UIView> buttonPanel(CGRect frame, bool dark) {
  // The height passed in does not matter, since it is replaced at the end. Width and origin are
  // kept.
  Ref<UIView> panel = UIView::create(frame);
  panel->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  zk_setThemeStyle(*panel, dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  // The button classes take their theme in different enums, so the one flag is translated for each
  // family here.
  const LXReaderStyleThemeStyleType readerStyle = dark ? LXReaderStyleThemeStyleTypeDark : LXReaderStyleThemeStyleTypeLight;
  const LXColorTheme theme = dark ? LXColorThemeDark : LXColorThemeLight;
  const double w = frame.size.width;
  // Two columns with 8 points at both edges and between them: a panel 142 wide gives columns of 59
  // at 8 and 75, ending at 134.
  const double half = (w - 24) / 2;
  const Ref<UIColor> text = lx_defaultTextColorForTheme(theme);
  double y = 8;
  panel->addSubview(caption(dark ? "Dark" : "Light", CGRectMake(8, y, w - 16, 14), text));
  y += 20;

  auto outlined = LXReaderBorderedButton::create(CGRectMake(8, y, half, 34), LXReaderBorderedButtonKindOutlined);
  outlined->setStyle(readerStyle);
  outlined->setAttributedTitle(title("Buy"));
  panel->addSubview(outlined);
  auto filled = LXReaderBorderedButton::create(CGRectMake(16 + half, y, half, 34), LXReaderBorderedButtonKindFilled);
  filled->setStyle(readerStyle);
  filled->setAttributedTitle(title("Retry"));
  panel->addSubview(filled);
  // The row's 34 points and a gap of 8.
  y += 42;

  auto overlay = LXReaderOverlayButton::create(CGRectMake(8, y, half, 34), true);
  overlay->setStyle(readerStyle);
  overlay->setAttributedTitle(title("Share"), UIControlStateNormal);
  // Highlighted in the dark panel only, so the two panels together show both states of the button.
  // The round dismiss button, the primary one and the plain default one below do the same.
  overlay->setHighlighted(dark);
  panel->addSubview(overlay);
  auto green = LXReaderMotherfuckingButton::create(CGRectMake(16 + half, y, half, 34));
  green->setStyle(readerStyle);
  green->setMaskImage(UIImage::imageNamed("ic_back"), UIControlStateNormal);
  green->setAttributedTitle(title("Back"), UIControlStateNormal);
  panel->addSubview(green);
  y += 42;

  // Plain reader buttons: image above the title, highlighted, selected.
  const double third = (w - 32) / 3;
  // Three columns with four gaps of 8. This button is 52 high to hold the image over its title;
  // its neighbours are 34 high and start 9 lower, which centres them, as 9 + 34 + 9 is 52.
  auto stacked = LXReaderButton::create(CGRectMake(8, y, third, 52));
  stacked->setImageLayoutPosition(LXReaderButtonImageLayoutPositionTop);
  stacked->setForegroundColor(text, UIControlStateNormal);
  stacked->setMaskImage(UIImage::imageNamed("ic_close"), UIControlStateNormal);
  stacked->setAttributedTitle(title("Close", 12), UIControlStateNormal);
  panel->addSubview(stacked);
  auto highlighted = LXReaderButton::create(CGRectMake(16 + third, y + 9, third, 34));
  highlighted->setForegroundColor(zk_whiteColor(), UIControlStateNormal);
  highlighted->setBackgroundColor(zk_greenColor(), UIControlStateNormal);
  highlighted->setAttributedTitle(title("Hit"), UIControlStateNormal);
  // Set in both panels, unlike the states that follow `dark`.
  highlighted->setHighlighted(true);
  panel->addSubview(highlighted);
  auto selected = LXReaderButton::create(CGRectMake(24 + 2 * third, y + 9, third, 34));
  selected->setForegroundColor(text, UIControlStateNormal);
  // White on red is given for the selected state alone, so these colours depend on
  // `setSelected(true)` below.
  selected->setForegroundColor(zk_whiteColor(), UIControlStateSelected);
  selected->setBackgroundColor(zk_redColor(), UIControlStateSelected);
  selected->setAttributedTitle(title("On"), UIControlStateNormal);
  selected->setSelected(true);
  panel->addSubview(selected);
  y += 60;

  // Icon buttons: go-back and dismiss, round and plain.
  const double quarter = (w - 16) / 4;
  // Each button is 39 wide and centred in a quarter of the panel's inner width. A panel 216 wide
  // has quarters of 50, so the buttons start at 13.5, 63.5, 113.5 and 163.5.
  auto roundBack = LXGoBackButton::goBackButtonWithFrame(CGRectMake(8 + (quarter - 39) / 2, y, 39, 39));
  panel->addSubview(roundBack);
  auto plainBack = LXGoBackButton::goBackButtonWithFrame(CGRectMake(8 + quarter + (quarter - 39) / 2, y, 39, 39));
  // Style 1 is the plain look; the round buttons keep the default style.
  plainBack->setButtonStyle(1);
  panel->addSubview(plainBack);
  auto roundClose = LXDismissButton::dismissButtonWithFrame(CGRectMake(8 + 2 * quarter + (quarter - 39) / 2, y, 39, 39));
  roundClose->setTheme(theme);
  roundClose->setHighlighted(dark);
  panel->addSubview(roundClose);
  auto plainClose = LXDismissButton::dismissButtonWithFrame(CGRectMake(8 + 3 * quarter + (quarter - 39) / 2, y, 39, 39));
  plainClose->setButtonStyle(1);
  plainClose->setTheme(theme);
  panel->addSubview(plainClose);
  // The buttons' 39 points and a gap of 8.
  y += 47;

  auto primary = LXPrimaryButton::create(CGRectMake(8, y, half, 36));
  primary->setTitle("Sign in", UIControlStateNormal);
  primary->setCornerRadius(4);
  primary->setFontWithSize(15);
  primary->setHighlighted(dark);
  panel->addSubview(primary);
  // Same size, font and corners as its neighbour, so the disabled state is the visible difference
  // beside the title.
  auto disabled = LXPrimaryButton::create(CGRectMake(16 + half, y, half, 36));
  disabled->setTitle("Sold out", UIControlStateNormal);
  disabled->setCornerRadius(4);
  disabled->setFontWithSize(15);
  disabled->setEnabled(false);
  panel->addSubview(disabled);
  y += 44;

  auto withIcon = LXDefaultButton::create(CGRectMake(8, y, half, 36));
  withIcon->setThemeStyle(theme);
  withIcon->setTitle("Close", UIControlStateNormal);
  withIcon->setImageWithName("ic_close");
  withIcon->setCornerRadius(4);
  withIcon->setFontWithSize(15);
  panel->addSubview(withIcon);
  auto plainDefault = LXDefaultButton::create(CGRectMake(16 + half, y, half, 36));
  plainDefault->setThemeStyle(theme);
  plainDefault->setTitle("More", UIControlStateNormal);
  // Half of the height of 36, which makes the ends round; the other buttons of this size use 4.
  plainDefault->setCornerRadius(18);
  plainDefault->setFontWithSize(15);
  plainDefault->setHighlighted(dark);
  panel->addSubview(plainDefault);
  y += 44;

  // Selection indicators: unchecked, checked, disabled.
  for (int i = 0; i < 3; ++i) {
    // The places are 40 apart, at 8, 48 and 88. The third indicator is both checked and disabled.
    auto indicator = ZKSelectionIndicatorView::create(CGRectMake(8 + i * 40, y + 4, 25, 25));
    indicator->setSelected(i > 0);
    indicator->setEnabled(i < 2);
    panel->addSubview(indicator);
  }
  // The steps above do not depend on width or theme: `y` ends at 307 and the panel is 347 high in
  // both themes. The last 40 points hold the indicators, 4 down and 25 high, and leave 11 below
  // them.
  CGRect f = panel->frame();
  f.size.height = y + 40;
  panel->setFrame(f);
  return panel;
}

}  // namespace

Ref<UIWindow> kitButtonsDemo() {
  ZKKitInstall();
  Ref<UIWindow> window = UIWindow::create();
  window->setBackgroundColor(zk_whiteColor());
  const double width = window->bounds().size.width;
  const double margin = 12;
  // The usable width between the side margins: 296 in a window 320 wide.
  const double inner = width - 2 * margin;
  const Ref<UIColor> ink = zk_blackColor();
  double y = 24;

  window->addSubview(caption("Palette", CGRectMake(margin, y, inner, 14), ink));
  y += 16;
  const std::vector<Ref<UIColor>> palette{
      zk_blackColor(),     zk_lightGrayColor(),      zk_whiteColor(),         zk_grayColor(),       zk_redColor(),
      zk_greenColor(),     zk_darkGreenColor(),      zk_lightBlueColor(),     zk_blueColor(),       zk_yellowColor(),
      zk_lightBackgroundColor(), zk_darkBackgroundColor(), zk_lightUnderlineColor(), zk_darkUnderlineColor()};
  // The 14 colours share the inner width: 296 gives steps of about 21.1, of which each chip leaves
  // 2 free as a gap.
  const double swatch = inner / double(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    Ref<UIView> chip = UIView::create(CGRectMake(margin + double(i) * swatch, y, swatch - 2, 22));
    chip->setBackgroundColor(palette[i]);
    // The thin border keeps the white chip visible against the white window.
    chip->layer()->setBorderColor(zk_lightGrayColor()->CGColor());
    chip->layer()->setBorderWidth(0.5);
    window->addSubview(chip);
  }
  y += 30;

  const char* sample = " \u00B7 Read \u4E66\u5E97\u9605\u8BFB";
  const std::vector<std::pair<std::string, Ref<UIFont>>> fonts{
      {"Regular", zk_systemFontOfSize(14)}, {"Bold", zk_boldSystemFontOfSize(14)},
      {"Italic", zk_italicSystemFontOfSize(14)}, {"Bold italic", zk_boldItalicSystemFontOfSize(14)}};
  for (size_t i = 0; i < fonts.size(); ++i) {
    const double column = inner / 2;
    // Fills a grid of two by two, row by row. `i / 2` is divided as an integer before the
    // conversion, so the last font, index 3, lands in the second column of the second row, 24
    // lower.
    window->addSubview(caption(fonts[i].first + sample,
                               CGRectMake(margin + double(i % 2) * column, y + double(i / 2) * 24, column, 24), ink,
                               fonts[i].second));
  }
  // Two rows of 24 and a gap of 6.
  y += 54;

  window->addSubview(caption("Separators", CGRectMake(margin, y, 80, 14), ink));
  // The three samples share the caption's row and start right of it, at 2, 8 and 14 below `y`.
  auto point = ZKSeparatorView::create(CGRectMake(margin + 80, y + 2, inner - 80, 1));
  point->setSeparatorColors({zk_grayColor()});
  window->addSubview(point);
  auto pixels = ZKSeparatorView::create(CGRectMake(margin + 80, y + 8, inner - 80, 1));
  // Differs from the sample above in size class as well as in colours, in a frame of the same
  // height.
  pixels->setSeparatorSizeClass(1);
  pixels->setSeparatorColors({zk_redColor(), zk_blueColor()});
  window->addSubview(pixels);
  auto threefold = ZKSeparatorView::create(CGRectMake(margin + 80, y + 14, inner - 80, 3));
  // Three colours in a strip 3 high, against one and two colours in the samples above.
  threefold->setSeparatorColors({zk_greenColor(), zk_whiteColor(), CGColor{0, 0, 0, 1}});
  window->addSubview(threefold);
  y += 24;

  // Two panels with one margin between them: an inner width of 296 gives 142 each, at 12 and 166,
  // so the second ends at 308, a margin short of the window's edge.
  const double panelWidth = (inner - margin) / 2;
  // The height of 0 is a placeholder; `buttonPanel` sets the real one, which is read below for the
  // rule and for `y`.
  Ref<UIView> light = buttonPanel(CGRectMake(margin, y, panelWidth, 0), false);
  Ref<UIView> dark = buttonPanel(CGRectMake(2 * margin + panelWidth, y, panelWidth, 0), true);
  window->addSubview(light);
  window->addSubview(dark);
  // Stands in the middle of the gap, at 12 + 142 + 6 = 160 in a window 320 wide. Axis 1 makes it
  // upright. The light panel's height serves for both, because the two are equally high.
  auto rule = ZKSeparatorView::create(CGRectMake(margin + panelWidth + margin / 2, y, 1, light->frame().size.height));
  rule->setSeparatorAxis(1);
  rule->setSeparatorColors({zk_lightGrayColor()});
  window->addSubview(rule);
  y += light->frame().size.height + 10;

  window->addSubview(caption("Image: original, tinted, desaturated, rounded", CGRectMake(margin, y, inner, 14), ink));
  y += 18;
  Ref<UIImage> source = sampleImage();
  // The order has to match the caption above. The three copies are made from the same source,
  // which is shown first.
  const std::vector<Ref<UIImage>> copies{source, zk_tintedImageUsingColor(source, zk_greenColor()),
                                         zk_desaturatedImage(source), zk_roundedImageUsingCornerRadius(source, 12)};
  for (size_t i = 0; i < copies.size(); ++i) {
    Ref<UIImageView> view = UIImageView::create(copies[i]);
    // Each picture is 48 wide and the step is 60, which leaves 12 between neighbours.
    view->setFrame(CGRectMake(margin + double(i) * 60, y, 48, 48));
    window->addSubview(view);
  }
  window->makeKeyAndVisible();
  return window;
}
