/*
 * Shows a publication's chapters as a web page made from an HTML template, under a bar with a
 * title and a close button. viewDidLoad builds the views and requests the template; when it has
 * loaded, webViewDidFinishLoad runs a script that hands it the table of contents as JSON. Links in
 * the page come back through shouldStartLoadWithRequest, which passes the template itself and
 * offers other addresses to the URL opener. An activity indicator fades in as a load starts and
 * out once the list is rendered.
 */
#include "web/chapters/LXChapterListViewController.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIImage.h"
#include "shell/app/LXShellNeighbours.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"
#include "web/browser/LXPublisherPageRequest.h"
#include "web/router/LXRouteScreens.h"

namespace {

constexpr double kFadeDuration = 0.3;
constexpr const char* kSerialTitle =
    "chapter-list-view-controller.title-label.text[publicationTitle=%@, publicationIsSerial=YES]";
constexpr const char* kOtherTitle =
    "chapter-list-view-controller.title-label.text[publicationTitle=%@, publicationIsSerial=NO]";

// Fills the first "%@" only: "Parts of %@" with the title "Tides" gives "Parts of Tides". A format
// without the mark comes back unchanged, and a "%@" within the title stays as text.
std::string fillTitle(std::string format, const std::string& title) {
  size_t at = format.find("%@");
  if (at != std::string::npos) format.replace(at, 2, title);
  return format;
}

// An argument that is not a number becomes 0, so the caller cannot tell it from a real 0.
uint64_t unsignedArgument(const Value& arguments, const char* key) {
  const Value& value = arguments[key];
  return value.isNumber() ? value.asUInt64() : 0;
}

}  // namespace

// --- Close button

Ref<_LXChapterListViewController_CancellationButton> _LXChapterListViewController_CancellationButton::create() {
  auto button = std::make_shared<_LXChapterListViewController_CancellationButton>(CGRectZero);
  // Gives the button its images at once, without waiting for a theme change.
  button->zk_themeStyleDidChange();
  return button;
}

void _LXChapterListViewController_CancellationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIImage> image = UIImage::imageNamed("ic_close");
  // Without the picture the button keeps the images it had. Of the three set below, only the
  // disabled one is chosen by `dark`.
  if (!image) return;
  setImage(zk_tintedImageUsingColor(image, zk_blueColor()), UIControlStateNormal);
  setImage(zk_tintedImageUsingColor(image, zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  setImage(zk_tintedImageUsingColor(image, dark ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1) : zk_lightGrayColor()),
           UIControlStateDisabled);
}

// --- Screen

Ref<LXChapterListViewController> LXChapterListViewController::initWithPublicationID(
    uint64_t publicationID, uint64_t publicationAdditionalIdentities, std::string publicationTitle,
    Value tableOfContents) {
  auto screen = std::make_shared<LXChapterListViewController>(publicationID, publicationAdditionalIdentities,
                                                              std::move(publicationTitle), std::move(tableOfContents));
  // Set here, before the screen is handed out, because UIKit reads the style when the screen is
  // presented.
  if (DeviceProfile::current().isPad()) screen->setModalPresentationStyle(UIModalPresentationFormSheet);
  return screen;
}

LXChapterListViewController::LXChapterListViewController(uint64_t publicationID, uint64_t identities, std::string title,
                                                         Value toc)
    : publicationID_(publicationID), identities_(identities), publicationTitle_(std::move(title)),
      tableOfContents_(std::move(toc)) {}

// Lets the router build the screen from a dictionary of arguments, so it must run before such a
// route is asked for. A title that is not a string becomes empty, and the table of contents is
// passed on unchecked.
void LXChapterListViewController::registerScreen() {
  LXRouteScreens::registerInitializer(kClassName, kInitializer, [](const Value& arguments) -> Ref<UIViewController> {
    const Value& title = arguments["publicationTitle"];
    return initWithPublicationID(unsignedArgument(arguments, "publicationID"),
                                 unsignedArgument(arguments, "publicationAdditionalIdentities"),
                                 title.isString() ? title.string() : std::string(), arguments["tableOfContents"]);
  });
}

// The id travels as text, 42 as "42", since a JavaScript number holds whole numbers exactly only
// up to 2^53; the identities travel as a number.
std::string LXChapterListViewController::renderScript() const {
  Value data = Value::dictionary({{"id", std::to_string(publicationID_)},
                                  {"identities", Value(static_cast<unsigned long long>(identities_))},
                                  {"toc", tableOfContents_}});
  // If the data cannot be turned into JSON, the page is still told to render, with "{}" in its
  // place.
  std::string json = NSJSONSerialization::dataWithJSONObject(data).value_or("{}");
  // The JSON sits inside a single-quoted script string, so it has to pass through
  // stringAsJSONParameter: a bare quote in a chapter's title would end the string early. The words
  // works_id and chapter_id are handed to the page as they stand, with no ids filled in here.
  return "window.chapter_reader_uri='qor://open_composite_web_reader?worksID=works_id&chapterID=chapter_id';"
         "renderSections('" +
         stringAsJSONParameter(json) + "');";
}

// Used both to request the template and to recognise it in shouldStartLoadWithRequest, so the two
// always ask for the same resource.
Ref<NSURL> LXChapterListViewController::templateURL() const {
  return LXWebTemplatesManager::sharedManager()->URLForResource("chapter-list", "html");
}

void LXChapterListViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto root = view();
  webView_ = UIWebView::create();
  LXRequireMainFrameTapForCommands(*webView_);
  webView_->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXChapterListViewController>()));
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  root->addSubview(webView_);
  titleBar_ = LXScreenTitleBar::create();
  root->addSubview(titleBar_);
  const char* format = isPublicationSerial() ? kSerialTitle : kOtherTitle;
  titleBar_->titleLabel()->setText(fillTitle(NSBundle::mainBundle()->localizedStringForKey(format), publicationTitle_));
  cancellationButton_ = _LXChapterListViewController_CancellationButton::create();
  // The screen owns the button and the button holds this closure; a strong reference would tie
  // them in a cycle and keep the screen alive after it is dismissed.
  Weak<LXChapterListViewController> weak = selfAs<LXChapterListViewController>();
  cancellationButton_->addTarget(cancellationButton_, "_didClickCancellationButton:withEvent:",
                                 UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
                                 });
  titleBar_->setLeftButton(cancellationButton_);
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  root->addSubview(activityIndicatorView_);
  // Runs after the bar and indicator are made, since it styles both without checking for null.
  themeStyleDidChange();
  // Done before the request, so that the confinement is in place when the template begins to load.
  LXWebTemplatesManager::sharedManager()->confineTemplatePages(*webView_);
  webView_->loadRequest(NSURLRequest(templateURL()));
}

void LXChapterListViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect b = view()->bounds();
  titleBar_->placeInScreen(b.size.width, lx_statusBarHeight(*this));
  webView_->setFrame(b);
  // Sized before it is centred, so that the centre is set for the final size.
  activityIndicatorView_->sizeToFit();
  activityIndicatorView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
  // The web view fills the screen and runs beneath the bar; the inset starts the list at the bar's
  // lower edge, so a bar ending at 64 gives a top inset of 64.
  if (auto scroll = webView_->scrollView()) scroll->setContentInset({CGRectGetMaxY(titleBar_->frame()), 0, 0, 0});
}

void LXChapterListViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  themeStyleDidChange();
}

void LXChapterListViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

// With no view loaded the style is only stored; viewDidLoad and viewWillAppear both come here and
// apply it later.
void LXChapterListViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
  activityIndicatorView_->setStyle(dark ? 1 : 0);
}

bool LXChapterListViewController::shouldStartLoadWithRequest(UIWebView& web, const NSURLRequest& request,
                                                             UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  auto own = templateURL();
  // The template has to pass before the opener is asked and before the last check, which would
  // turn away a template address that is not http or https.
  if (url && own && url->absoluteString() == own->absoluteString()) return true;
  if (!url) return false;
  // The web view may have no request yet, in which case the opener is told "" as the page shown.
  std::string shown = web.request() && web.request()->URL() ? web.request()->URL()->absoluteString() : "";
  Value options = LXWebNavigationOpenerOptions(type == UIWebViewNavigationType::LinkClicked, kClassName, shown);
  // The page may load what the opener leaves, as long as it is a web address:
  // no other scheme of ours is run by the page itself.
  if (LXURLOpener::sharedOpener()->zk_openURL(url->absoluteString(), options)) return false;
  return url->scheme() == "http" || url->scheme() == "https";
}

void LXChapterListViewController::webViewDidStartLoad(UIWebView&) {
  // Set to 0 before the animation, so that the indicator fades in from nothing while the page
  // fades out.
  activityIndicatorView_->setAlpha(0);
  activityIndicatorView_->startAnimating();
  auto self = selfAs<LXChapterListViewController>();
  UIView::animateWithDuration(kFadeDuration, [self] {
    self->activityIndicatorView_->setAlpha(1);
    self->webView_->setAlpha(0);
  });
}

void LXChapterListViewController::webViewDidFinishLoad(UIWebView& web) {
  // The list is rendered while the page is still faded out, so the bare template is not what the
  // reader sees fade in.
  web.stringByEvaluatingJavaScriptFromString(renderScript());
  // The value is not used: asking for offsetHeight makes the engine lay out the new content now,
  // before the fade begins.
  web.stringByEvaluatingJavaScriptFromString("document.documentElement.offsetHeight");
  Weak<LXChapterListViewController> weak = selfAs<LXChapterListViewController>();
  UIView::animateWithDuration(
      kFadeDuration,
      [weak] {
        if (auto self = weak.lock()) {
          self->activityIndicatorView_->setAlpha(0);
          self->webView_->setAlpha(1);
        }
      },
      [weak](bool) {
        if (auto self = weak.lock()) {
          // Waits for the end of the fade, so that the indicator keeps turning for as long as it
          // can be seen.
          self->activityIndicatorView_->stopAnimating();
          self->activityIndicatorView_->setAlpha(1);
        }
      });
}
