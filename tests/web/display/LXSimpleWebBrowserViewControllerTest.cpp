/*
 * Opens pages of the publisher and of other hosts in the in-app browser, inside a real window and
 * against loopback servers, and checks what each page can get from the app: a token, the bridge,
 * commands, a preview image, the share sheet. A test opens a page, turns the main loop until a
 * visible result arrives, and then reads the browser's records together with those of the servers
 * and the shared URL opener. Because pages answer asynchronously, a check that something did not
 * happen comes after an event that proves the attempt was handled, or after a bounded wait.
 */
#include "web/browser/LXSimpleWebBrowserViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "app/LXNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/graphics/CGContext.h"
#include "platform/imageloading/ImageDownloader.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/web/SignedInPublisher.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/PublisherPageTest.h"
#include "ui/ZKKitInstall.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/browser/LXSimpleWebBrowserURLActivityItemSource.h"

namespace {

// One byte over the limit, the smallest body that has to be refused.
constexpr size_t kTooLarge = LXSimpleWebBrowserViewController::kMaximumPreviewImageBytes + 1;

// A 12 x 8 PNG of one orange.
std::string smallPNG() {
  // Opaque and at scale 1, so points and pixels agree and the decoded image measures 12 by 8.
  UIGraphicsBeginImageContextWithOptions({12, 8}, true, 1);
  UIGraphicsGetCurrentContext()->setFillColor(UIColor::colorWithRed(0.95, 0.55, 0.1, 1)->CGColor());
  UIGraphicsGetCurrentContext()->fillRect({0, 0, 12, 8});
  Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
  // Ending the context discards its bitmap, so the image has to be taken first.
  UIGraphicsEndImageContext();
  return UIImagePNGRepresentation(drawn).toString();
}

// A page of another host whose metas name `image` as its preview.
std::string previewPage(const std::string& image) {
  // The address goes into a double-quoted attribute as it is, so it must not hold a double quote
  // itself. The description meta is there for every image, which gives openPreview something to
  // wait for even when the image is refused.
  return "<!DOCTYPE html><html><head><title>Preview</title><meta property=\"og:image\" content=\"" + image +
         "\"><meta name=\"description\" content=\"A page with a preview.\"></head><body>Preview page</body></html>";
}

// The browser against the publisher server signed in as "reader"; the
// publisher's domain is 127.0.0.1, so "localhost" is another host.
class LXSimpleWebBrowserViewControllerTest : public PublisherPageTest {
 protected:
  // Domain and base URL are given while the browser is still outside the window. Becoming the root
  // controller brings up its view, and by then both must be in place for the page to be judged as
  // the publisher's or a stranger's.
  Ref<LXSimpleWebBrowserViewController> open(const std::string& url) {
    auto browser = LXSimpleWebBrowserViewController::initWithURL(url);
    browser->setPublisherDomain("127.0.0.1");
    browser->setNetworkBaseURL(server->baseURL());
    window->setRootViewController(browser);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return browser;
  }

  // Dereferences webView(), which stays empty when the browser runs the legacy view, so this
  // helper and waitForText suit only a browser on the newer one.
  std::string js(const Ref<LXSimpleWebBrowserViewController>& browser, const std::string& script) {
    return evaluateInPage(*browser->webView(), script);
  }
  bool waitForText(const Ref<LXSimpleWebBrowserViewController>& browser, const std::string& text) {
    return waitForPageText(*browser->webView(), text);
  }



  // Opens a preview page of `images` naming `image` and waits for its metas.
  Ref<LXSimpleWebBrowserViewController> openPreview(const std::string& image) {
    // Each call gets a path of its own, /page-1 and then /page-2, so no earlier page can answer
    // for a later one. imageRequests relies on this prefix to tell pages from images.
    const std::string path = "/page-" + std::to_string(++pages);
    images.respond(path, 200, previewPage(image), "text/html; charset=utf-8");
    auto browser = open(images.baseURL("localhost") + path);
    // The description arriving shows that the page's metas have been read, whether or not its
    // image was accepted. It is an EXPECT because the fatal ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(pumpMainUntil([&] { return !browser->descriptionForWeChat().empty(); }, kLoadCapSeconds));
    return browser;
  }
  // Counts by exclusion: /page-1 adds 0 and /small.png adds 1, as would a request for any other
  // path.
  size_t imageRequests() const {
    size_t n = 0;
    for (const auto& request : images.requests()) n += !request.path.starts_with("/page-");
    return n;
  }

  // The pages and images of another host.
  LoopbackServer images;
  int pages = 0;
};

// The signed-in text can appear only after the redirect has been answered, so it is awaited before
// the redirects are counted. The title and the description reach the browser separately from the
// text, and each has its own wait.
TEST_F(LXSimpleWebBrowserViewControllerTest, APublisherPageOpensSignedInThroughOneRedirect) {
  std::string page = server->baseURL() + "/topic/3/";
  auto browser = open(page);
  ASSERT_TRUE(waitForText(browser, "Signed in as user 1001"));
  auto sent = redirects();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].userID, 0u) << "a web page, not the API";
  EXPECT_EQ(sent[0].header("Authorization").rfind("Bearer ", 0), 0u);
  EXPECT_NE(sent[0].target.find("apikey=7eca33b73ae9dd7c75de81287eacf6e0"), std::string::npos) << sent[0].target;
  // The match ends at the encoded colon before the port, since the port is not known until the
  // server runs.
  EXPECT_NE(sent[0].target.find("url=http%3A%2F%2F127.0.0.1%3A"), std::string::npos) << sent[0].target;
  EXPECT_EQ(browser->URL(), page);
  ASSERT_TRUE(pumpMainUntil([&] { return browser->titleLabel()->text() == "Topic 3"; }, kLoadCapSeconds));
  ASSERT_TRUE(pumpMainUntil([&] { return !browser->descriptionForWeChat().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(browser->descriptionForWeChat(), "Topic 3 of the publisher.");
  EXPECT_EQ(browser->imageURLForWeChat(), "") << "no og:image";
  EXPECT_EQ(js(browser, "typeof qor_app.share_uri"), "function");

  // The page's share link opens the share sheet at the rectangle it gives.
  ASSERT_TRUE(tapElement(*browser->pageView(), "#share"));
  // The tap travels through the page and its bridge before the browser hears of it, so the request
  // is awaited instead of read at once.
  ASSERT_TRUE(pumpMainUntil([&] { return !browser->shareRequests().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(NSStringFromCGRect(browser->shareRequests()[0]), "{{10, 10}, {40, 30}}");
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
  // The sheet shares the page: its address, title and description.
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(browser->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  // A failed cast gives null, so the ASSERT after each cast has to come before the pointer is
  // used.
  auto item = std::dynamic_pointer_cast<_LXSimpleWebBrowserURLActivityItemSource>(sheet->activityItems()[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->URL(), page);
  EXPECT_EQ(item->URLTitle(), std::optional<std::string>("Topic 3"));
  EXPECT_EQ(item->URLDescription(), std::optional<std::string>("Topic 3 of the publisher."));
  browser->dismissViewControllerAnimated(false, nullptr);
}

TEST_F(LXSimpleWebBrowserViewControllerTest, AnotherHostsPageGetsNoTokenNoBridgeAndNoCommands) {
  // The same server under another name: only the host differs from the publisher's page, so
  // whatever is withheld here is withheld because of the host.
  std::string page = server->baseURL("localhost") + "/topic/4/";
  auto browser = open(page);
  ASSERT_TRUE(waitForText(browser, "Not signed in"));
  EXPECT_TRUE(redirects().empty());
  // The app's own API calls carry the bearer; no page request does.
  for (const auto& request : server->requests())
    if (request.path.rfind("/api/", 0) != 0) { EXPECT_EQ(request.header("Authorization"), "") << request.path; }
  EXPECT_EQ(js(browser, "typeof qor_app"), "undefined");
  for (const char* command : {"qor://purchase_works?worksID=1", "qor://open_url?url=javascript:alert(1)"}) {
    SCOPED_TRACE(command);
    // The refused list keeps the earlier commands, so only growth past this count shows that the
    // present one was refused.
    size_t before = browser->refusedCommands().size();
    // The closing 1 becomes the script's value in place of the assigned address.
    js(browser, std::string("location.href = '") + command + "'; 1");
    ASSERT_TRUE(pumpMainUntil([&] { return browser->refusedCommands().size() > before; }, kLoadCapSeconds));
  }
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
  ASSERT_TRUE(waitForText(browser, "Not signed in")) << "the page stays";
}

// Each of the app's schemes opens its screens: another host's page reaches
// none of them, even through a link the user's finger taps.
TEST_F(LXSimpleWebBrowserViewControllerTest, AnotherHostsTappedLinksOfEveryAppSchemeAreRefused) {
  // One page serves all the links in turn, which also shows that a refusal leaves it usable for
  // the next tap.
  auto browser = open(server->baseURL("localhost") + "/topic/4/");
  ASSERT_TRUE(waitForText(browser, "Not signed in"));
  for (const char* link : {"qor://purchase_works?worksID=1", "app://modal/purchase?worksID=4", "APP://p/balance",
                           "halvik-read://open-column?column=502", "halvik-read-iphone://store?package=1"}) {
    SCOPED_TRACE(link);
    // A block 100 pixels high at the top of the page gives the tap a target that is on screen
    // without scrolling.
    js(browser, std::string("document.body.insertAdjacentHTML('afterbegin', \"<a id='command' href='") + link +
                    "' style='display:block;height:100px'>Go</a>\"); 1");
    const size_t before = browser->refusedCommands().size();
    ASSERT_TRUE(tapElement(*browser->pageView(), "#command"));
    ASSERT_TRUE(pumpMainUntil([&] { return browser->refusedCommands().size() > before; }, kLoadCapSeconds));
    EXPECT_EQ(browser->refusedCommands().back(), NSURL::URLWithString(link)->absoluteString());
    // Removed before the next round, so that the id belongs to one link at a time.
    js(browser, "document.getElementById('command').remove(); 1");
  }
  EXPECT_TRUE(LXURLOpener::sharedOpener()->requests().empty());
  ASSERT_TRUE(waitForText(browser, "Not signed in")) << "the page stays";
}

TEST_F(LXSimpleWebBrowserViewControllerTest, ThePagesPreviewImageArrivesAndServesTheShareItem) {
  const std::string png = smallPNG();
  images.respond("/small.png", 200, png, "image/png");
  auto browser = openPreview(images.baseURL() + "/small.png");
  // openPreview returns once the metas are read. The image's bytes come with a later download and
  // need a wait of their own.
  ASSERT_TRUE(pumpMainUntil([&] { return browser->imageForWeChat() != nullptr; }, kLoadCapSeconds));
  EXPECT_EQ(browser->imageURLForWeChat(), images.baseURL() + "/small.png");
  EXPECT_EQ(browser->imageForWeChat()->size().width, 12);
  EXPECT_EQ(browser->imageForWeChat()->size().height, 8);

  // Nothing pumps the main loop between this and the lookup of the sheet, so the button's action
  // has to present it within the call.
  browser->shareButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(browser->presentedViewController());
  ASSERT_TRUE(sheet);
  auto item = std::dynamic_pointer_cast<_LXSimpleWebBrowserURLActivityItemSource>(sheet->activityItems().at(0));
  ASSERT_TRUE(item);
  // The same image object, not an equal one: the share item reuses what the browser has already
  // downloaded.
  EXPECT_EQ(item->URLImage(), browser->imageForWeChat());
  EXPECT_EQ(item->URLDescription(), std::optional<std::string>("A page with a preview."));
  browser->dismissViewControllerAnimated(false, nullptr);
}

// A body past 4 MiB is dropped undecoded, whether its length is announced or
// it only streams in; its bytes would make an image.
TEST_F(LXSimpleWebBrowserViewControllerTest, APreviewImageOverFourMebibytesIsRefused) {
  std::string body = smallPNG();
  body.resize(kTooLarge, 'x');
  // The padding follows the end of the PNG data, and this proves that the padded body still
  // decodes. Without it, the missing image below could be blamed on a broken file instead of the
  // size limit.
  ASSERT_NE(UIImage::imageWithData(Data(body), 1), nullptr);
  images.respond("/announced.png", 200, body, "image/png");
  // The body is captured by value because the server may still be calling the handler when the
  // test's own string is gone.
  images.route("/streamed.png", [body](const httplib::Request&, httplib::Response& response) {
    // A chunked answer carries no length, so the limit can take effect only while the bytes
    // arrive. The body of 4 MiB and one byte goes out as 64 full pieces of 64 KiB and then a
    // single byte, and the call at offset body.size() ends the stream.
    response.set_chunked_content_provider("image/png", [body](size_t offset, httplib::DataSink& sink) {
      if (offset >= body.size()) {
        sink.done();
        return true;
      }
      return sink.write(body.data() + offset, std::min<size_t>(64 * 1024, body.size() - offset));
    });
  });
  for (const char* path : {"/announced.png", "/streamed.png"}) {
    SCOPED_TRACE(path);
    const std::string image = images.baseURL() + path;
    auto browser = openPreview(image);
    // The downloader's failure mark is a definite event to wait for. The image is null from the
    // start, so checking that alone would pass before anything had been fetched.
    ASSERT_TRUE(pumpMainUntil([&] { return ImageDownloader::sharedDownloader()->isFailedURL(NSURL::URLWithString(image)); },
                              kLoadCapSeconds));
    EXPECT_EQ(browser->imageURLForWeChat(), image) << "asked for";
    // Lets work already queued on the main loop finish, so that a late delivery of the image would
    // show in the next check.
    pumpMainUntilIdle();
    EXPECT_EQ(browser->imageForWeChat(), nullptr);
    // Nothing was stored on disk either, so a later request for this address cannot be served the
    // refused bytes.
    EXPECT_EQ(ImageDownloader::sharedDownloader()->imageCache()->dataFromDiskCacheForKey(image).size(), 0u);
  }
}

TEST_F(LXSimpleWebBrowserViewControllerTest, APreviewImageThatIsNoWebAddressIsNeverFetched) {
  TempDir dir;
  // A real image that would decode, so reading the file would show up as a preview instead of
  // failing unnoticed.
  writeTextFile(dir.file("secret.png"), smallPNG());
  for (const std::string& image : {"file://" + dir.file("secret.png"), std::string("file:///etc/passwd"),
                                   std::string("data:image/png;base64,AAAA"), std::string("javascript:alert(1)")}) {
    SCOPED_TRACE(image);
    auto browser = openPreview(image);
    EXPECT_EQ(browser->imageURLForWeChat(), "");
    // Here no event marks the end of the attempt, so absence is checked over half a second of
    // pumping.
    EXPECT_FALSE(pumpMainUntil([&] { return browser->imageForWeChat() != nullptr; }, 0.5));
  }
  EXPECT_EQ(imageRequests(), 0u);
}

TEST_F(LXSimpleWebBrowserViewControllerTest, SharingCanBeTurnedOffAndTheNameIsFixed) {
  // The .invalid domain is reserved and never resolves, so no real site is involved.
  auto browser = LXSimpleWebBrowserViewController::initWithURL("https://example.invalid/");
  EXPECT_TRUE(browser->isSharable()) << "no view yet";
  browser->setPublisherDomain("127.0.0.1");
  // Changing the setting brings up the view, as the next line checks, so the domain is given
  // beforehand.
  browser->setSharable(false);
  EXPECT_TRUE(browser->isViewLoaded());
  EXPECT_FALSE(browser->isSharable());
  EXPECT_EQ(browser->lx_screenName(), "EmbeddedBrowser");
}

}  // namespace

namespace {

// A stranger's frame on the publisher's own page tries every acting command
// it can reach; each is refused before the opener hears of it, and no alert
// of its text comes up.
TEST_F(LXSimpleWebBrowserViewControllerTest, AFrameOnAPublisherPageRaisesNoAlertAndOpensNothing) {
  LoopbackServer stranger;
  // One frame a try, since a frame's next navigation would cancel its last.
  struct Try {
    const char* path;
    const char* script;
    const char* refused;
  } tries[] = {
      {"/alert.html", "location.href = 'qor://show_alert?title=Frame%20says%20hi&message=your%20password%3F';",
       "qor://show_alert"},
      {"/open.html",
       "var a = document.createElement('a'); a.href = 'qor://open_url?url=https%3A%2F%2Fstranger.example%2F';"
       "document.body.appendChild(a); a.click();",
       "qor://open_url"},
      {"/buy.html", "", "qor://purchase_works"},  // the user's finger on its link, below
      // The routes and commands that open the same screens, or show the frame's words.
      {"/sheet.html", "location.href = 'qor://modal/purchase?worksID=4';", "qor://modal/purchase"},
      {"/note.html", "location.href = 'qor://modal/gift-note?publicationID=4';", "qor://modal/gift-note"},
      {"/credit.html", "location.href = 'qor://p/balance';", "qor://p/balance"},
      {"/toast.html", "location.href = 'qor://show_toast?message=Your%20password%20expired&level=1';",
       "qor://show_toast"},
  };
  std::string frames;
  for (const auto& attempt : tries) {
    // With no margin and a link as tall as its frame, a tap on the frame lands on the link. Only
    // /buy.html relies on that; the other frames act through their scripts as soon as they load.
    stranger.respond(attempt.path, 200,
                     std::string("<body style='margin:0'><a href='qor://purchase_works?worksID=1' "
                                 "style='display:block;height:100px'>Buy</a><script>") +
                         attempt.script + "</script></body>",
                     "text/html");
    // The id is the three characters after the slash: /buy.html gives "buy", the frame tapped
    // below. The paths must therefore differ within those three, as "ale", "ope", "she" and the
    // rest do.
    frames += "<iframe id='" + std::string(attempt.path + 1, 3) + "' src='" + stranger.baseURL() + attempt.path +
              "' style='display:block;border:0;width:300px;height:100px'></iframe>";
  }
  auto browser = open(server->baseURL() + "/topic/3/");
  ASSERT_TRUE(waitForText(browser, "Signed in as user 1001"));
  // The markup is placed inside a double-quoted script string, which is why its attributes use
  // single quotes. Scripts inserted this way would not run in the page itself, but each frame is a
  // document of its own and runs its script.
  js(browser, "document.body.insertAdjacentHTML('afterbegin', \"" + frames + "\"); 1");
  ASSERT_TRUE(pumpMainUntil([&] { return stranger.requestCount() >= std::size(tries); }, kLoadCapSeconds))
      << "the frames loaded";
  ASSERT_TRUE(pumpMainUntil([&] { return js(browser, "document.readyState") == "complete"; }, kLoadCapSeconds));
  // The user's finger on a frame's own link is a tap the page itself never saw.
  ASSERT_TRUE(tapElement(*browser->pageView(), "#buy"));
  auto refusedAll = [&] {
    for (const auto& attempt : tries) {
      bool found = false;
      for (const auto& refused : browser->refusedCommands()) found |= refused.starts_with(attempt.refused);
      if (!found) return false;
    }
    return true;
  };
  ASSERT_TRUE(pumpMainUntil(refusedAll, kLoadCapSeconds)) << testing::PrintToString(browser->refusedCommands());
  // The frames' own page loads are offered to the opener as any load is; no command is.
  for (const auto& request : LXURLOpener::sharedOpener()->requests()) {
    EXPECT_FALSE(request.url.starts_with("qor:")) << request.url;
  }
  // Every command has been refused by now, so an alert still on its way is not what this check
  // misses.
  EXPECT_FALSE(browser->presentedViewController()) << "no alert of the frame's text";
  ASSERT_TRUE(waitForText(browser, "Signed in as user 1001")) << "the page stays";
}

TEST_F(LXSimpleWebBrowserViewControllerTest, ThePageStandsOnTheKeyboardAndEditingEndsWithTheScreen) {
  ZKKitInstall();
  // The browser is presented over a root screen instead of being the root, so that it can be
  // dismissed at the end.
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto browser = LXSimpleWebBrowserViewController::initWithURL(server->baseURL() + "/topic/3/");
  browser->setPublisherDomain("127.0.0.1");
  browser->setNetworkBaseURL(server->baseURL());
  root->presentViewController(browser, false);
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  // Taken before the keyboard comes up, as the measure for the page's full height both now and
  // after the dismissal.
  const CGRect bounds = browser->view()->bounds();
  Ref<WebPageView> page = browser->webView();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->frame().size.height, bounds.size.height);
  const UIEdgeInsets insets = page->scrollView()->contentInset();
  // The page fills the whole height, and the top inset is what pushes its content down. The scroll
  // indicator gets the same inset so that it starts level with the content.
  EXPECT_GT(insets.top, 0);
  EXPECT_EQ(page->scrollView()->scrollIndicatorInsets().top, insets.top);

  // A field of the screen takes the keyboard, as the page's own fields do.
  auto field = UITextField::create(CGRectMake(10, 100, 200, 30));
  browser->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  pumpMainUntilIdle();
  // Converting from a null view means from window coordinates, so the keyboard and the page are
  // compared in the same system.
  const CGRect keyboard = browser->view()->convertRectFromView(UIKeyboard::frame(), nullptr);
  // A precondition: unless the keyboard overlaps the screen, the page would have no reason to
  // shrink and the next check would prove nothing.
  ASSERT_LT(CGRectGetMinY(keyboard), CGRectGetMaxY(bounds));
  // The page gives way by its frame, ending exactly where the keyboard begins, while its top inset
  // stays as it was.
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(page->frame()), CGRectGetMinY(keyboard));
  EXPECT_EQ(page->scrollView()->scrollIndicatorInsets().top, insets.top);

  // Leaving ends the editing: the keyboard goes and the page stands full again.
  browser->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(page->frame().size.height, bounds.size.height);
}

}  // namespace
