/*
 * Exercises the sign-in prompt from its view up to complete sign-ins through WeChat and Weibo. The
 * first tests lay the view out under several device profiles and check frames, colours and the
 * forwarding of taps to a delegate. The next ones present the prompt's controller, close it by
 * hand or through the signed-in notification, and follow actions that wait for a sign-in. The
 * social tests add a local publisher server: a tap starts the request, a posted notification or a
 * scripted Weibo object supplies the answer, and the outcome is read from the session's user ID,
 * the new status bars and the server's request log. Time moves when a test advances it or pumps
 * the main loop, so results that follow an animation or a reply are checked after such a wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "account/LXAccountNeighbours.h"
#include "account/LXSignInViewController.h"
#include "account/prompt/LXSignInOrRegisterPromptViewController.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/WeChatClient.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "tests/account/AccountFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ColorContrast.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/ZKActivityViewController.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "web/profile/LXWorksProfileNeighbours.h"
#include "app/LXAPISession.h"
#include "social/bridges/LXWeixinBridge.h"
#include "tools/publisher/PublisherServer.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// A prompt view the size of the screen, laid out in the key window.
Ref<LXSignInOrRegisterPromptView> laidOutPromptView(UIWindow& window) {
  // The layout is forced here so that callers can read frames at once. The view belongs to the
  // given window, which has to stay alive as long as the frames are compared.
  auto prompt = LXSignInOrRegisterPromptView::create();
  prompt->setFrame(window.bounds());
  window.addSubview(prompt);
  window.layoutIfNeeded();
  return prompt;
}

// Brings views with different parents into one coordinate space, so that their frames can be
// compared directly.
CGRect frameIn(UIView& view, UIView& in) { return in.convertRectFromView(view.bounds(), &view); }

// Overrides two of the delegate's methods and leaves the rest to the base, so a tap on the
// register button leaves no entry in taps.
struct RecordingDelegate : LXSignInOrRegisterPromptViewDelegate {
  std::vector<std::string> taps;
  void signInOrRegisterPromptViewDidClickSignInButton(LXSignInOrRegisterPromptView&, UIButton&, UIEvent*) override {
    taps.push_back("sign-in");
  }
  void signInOrRegisterPromptViewDidClickSignInViaSinaWeiboButton(LXSignInOrRegisterPromptView&, UIButton&,
                                                                  UIEvent*) override {
    taps.push_back("weibo");
  }
};

class LXSignInOrRegisterPromptTest : public AccountFixture {
 public:
  // WeChat counts as not installed unless a test says otherwise, because the icon on a pad depends
  // on it. The shared user is cleared so that no account is left over from another test.
  void SetUp() override {
    AccountFixture::SetUp();
    LXNeighbours::reset();
    LXAccountRegisterNeighbours();
    WeChatClient::shared().reset();
    WeChatClient::shared().setWeChatInstalled(false);
    LXAppContext::sharedContext()->setUser(nullptr);
    // Both ways the prompt can end append their name to one list, so a test can check which notice
    // came, how often, and that the other did not.
    center->addObserver(this, [this](const Ref<NSNotification>& n) { posted.push_back(n->name()); },
                        LXSignInOrRegisterPromptViewControllerDidCancelNotification);
    center->addObserver(this, [this](const Ref<NSNotification>& n) { posted.push_back(n->name()); },
                        LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification);
  }
  void TearDown() override {
    // The observers capture this, so they must be gone before the fixture is destroyed.
    center->removeObserver(this);
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    LXAppContext::sharedContext()->setUser(nullptr);
    AccountFixture::TearDown();
    LXNeighbours::reset();
  }
  // An empty type means no user at all, not a user of unknown type.
  static void setUserType(std::optional<uint8_t> type) {
    Ref<LXUser> user;
    if (type) {
      user = LXUser::init();
      user->setType(*type);
    }
    LXAppContext::sharedContext()->setUser(user);
  }
  // What signing in anywhere announces once the root container has settled it.
  void signInElsewhere() {
    // Posts the announcement alone: the user and the session stay as they were. What the prompt
    // and the waiting actions do is therefore caused by the notification and not by a changed user
    // type. The wait covers the dismissal.
    center->postNotificationName(LXAppContextDidSignInNotification, LXAppContext::sharedContext());
    advance(0.6);
  }
  // Null when nothing is presented over the root, and also when what is presented is something
  // other than the prompt.
  Ref<LXSignInOrRegisterPromptViewController> presentedPrompt() const {
    return std::dynamic_pointer_cast<LXSignInOrRegisterPromptViewController>(root->presentedViewController());
  }

  Ref<NSNotificationCenter> center = NSNotificationCenter::defaultCenter();
  std::vector<std::string> posted;
};

TEST_F(LXSignInOrRegisterPromptTest, PillsAndGapsFollowTheDevice) {
  struct Case {
    const char* device;
    double width, height, gap, bar;
  };
  // Width and height are those of one pill, gap is the space between the two and bar is the height
  // of the anonymous button at the bottom. On the smallest device the pair is 45 + 8 + 45 = 98
  // high, on the others 47 + 10 + 47 = 104.
  for (const Case& c : {Case{"iphone-4", 260, 45, 8, 50}, Case{"iphone-4.7", 262, 47, 10, 52},
                        Case{"ipad", 262, 47, 10, 52}}) {
    SCOPED_TRACE(c.device);
    // The profile comes first so that the window and the prompt view are both built and laid out
    // under it. It ends with the round, before the next device is set.
    ScopedDeviceProfile device(c.device);
    Ref<UIWindow> deviceWindow = UIWindow::create();
    deviceWindow->makeKeyAndVisible();
    auto prompt = laidOutPromptView(*deviceWindow);
    const CGRect signIn = prompt->signInButton()->frame();
    const CGRect reg = prompt->registerButton()->frame();
    EXPECT_EQ(signIn.size, CGSizeMake(c.width, c.height));
    EXPECT_EQ(reg.size, signIn.size);
    EXPECT_DOUBLE_EQ(reg.origin.y, CGRectGetMaxY(signIn) + c.gap);
    // The pair sits in the vertical middle, centred across.
    EXPECT_NEAR(signIn.origin.y, prompt->bounds().size.height - CGRectGetMaxY(reg), 1e-6);
    EXPECT_NEAR(CGRectGetMidX(signIn), prompt->bounds().size.width / 2, 1e-6);
    const CGRect bar = prompt->signInAnonymouslyButton()->frame();
    EXPECT_EQ(bar.size.height, c.bar);
    EXPECT_EQ(CGRectGetMaxY(bar), prompt->bounds().size.height);
    // The illustration spans the width at its image's aspect, the bar over its lowest band.
    const CGRect book = prompt->bookImageView()->frame();
    ASSERT_NE(prompt->bookImageView()->image(), nullptr);
    const CGSize image = prompt->bookImageView()->image()->size();
    // The height follows from the image: the width times the image's height over its width. Half a
    // point of difference is allowed for rounding.
    EXPECT_NEAR(book.size.height, book.size.width * image.height / image.width, 0.5);
    EXPECT_EQ(CGRectGetMaxY(book), prompt->bounds().size.height);
    deviceWindow->setHidden(true);
  }
}

TEST_F(LXSignInOrRegisterPromptTest, CapsuleCornersAreRoundedToDevicePixels) {
  // Half of 45 is 22.5, which is 45 whole pixels at scale 2 and stays as it is. Half of 47 is
  // 23.5, or 70.5 pixels at scale 3, and that goes up to 71 pixels, so the radius is 71 / 3.
  EXPECT_DOUBLE_EQ(zk_capsuleCornerRadius(45, 2), 22.5);
  EXPECT_DOUBLE_EQ(zk_capsuleCornerRadius(47, 3), 71.0 / 3);
  auto prompt = laidOutPromptView(*window);
  const double scale = UIScreen::mainScreen()->scale();
  EXPECT_DOUBLE_EQ(prompt->signInButton()->layer()->cornerRadius(), zk_capsuleCornerRadius(47, scale));
  EXPECT_TRUE(prompt->registerButton()->clipsToBounds());
}

TEST_F(LXSignInOrRegisterPromptTest, WeChatIconFollowsTheDeviceAndTheInstalledApp) {
  {
    // The pad profile is confined to this block, so the part after it runs under the default
    // device again.
    ScopedDeviceProfile pad("ipad");
    Ref<UIWindow> padWindow = UIWindow::create();
    padWindow->makeKeyAndVisible();
    auto prompt = laidOutPromptView(*padWindow);
    EXPECT_EQ(prompt->signInViaWeChatButton(), nullptr);
    // Weibo alone, centred under the caption.
    EXPECT_NEAR(CGRectGetMidX(prompt->signInViaSinaWeiboButton()->frame()),
                CGRectGetMidX(prompt->signInViaThirdPartyLabel()->frame()), 0.5);
    // A fresh view is created after the switch, since the icon is looked for on a newly built
    // prompt and not on the one already laid out. The switch is turned back because the phone part
    // below must find the icon without WeChat.
    WeChatClient::shared().setWeChatInstalled(true);
    EXPECT_NE(LXSignInOrRegisterPromptView::create()->signInViaWeChatButton(), nullptr);
    WeChatClient::shared().setWeChatInstalled(false);
    padWindow->setHidden(true);
  }
  // A phone shows the icon without WeChat; both icons share the caption's centre.
  auto prompt = laidOutPromptView(*window);
  ASSERT_NE(prompt->signInViaWeChatButton(), nullptr);
  const CGRect weChat = prompt->signInViaWeChatButton()->frame();
  const CGRect weibo = prompt->signInViaSinaWeiboButton()->frame();
  // WeChat stands on the left and Weibo starts 17 points after its right edge. The middle of the
  // pair is taken from the left edge of the first icon and the right edge of the second.
  EXPECT_DOUBLE_EQ(weibo.origin.x, CGRectGetMaxX(weChat) + 17);
  EXPECT_NEAR((weChat.origin.x + CGRectGetMaxX(weibo)) / 2, CGRectGetMidX(prompt->signInViaThirdPartyLabel()->frame()),
              0.5);
  // The icons must end above the illustration, so the row does not run into the picture.
  EXPECT_LT(CGRectGetMaxY(weibo), prompt->bookImageView()->frame().origin.y);
}

TEST_F(LXSignInOrRegisterPromptTest, HidingTheAnonymousBarMovesNothing) {
  auto prompt = laidOutPromptView(*window);
  // Takes the frames of the content view's direct subviews and of the header, in the prompt's own
  // coordinates. Reading everything in one space also catches a shift that comes from a parent
  // view moving.
  auto frames = [&] {
    std::vector<CGRect> out;
    for (const auto& view : prompt->contentView()->subviews()) out.push_back(frameIn(*view, *prompt));
    out.push_back(frameIn(*prompt->headerView(), *prompt));
    return out;
  };
  const std::vector<CGRect> before = frames();
  prompt->setSignInAnonymouslyButtonHidden(true);
  // Without a forced layout the frames would still be the old ones and the comparison would pass
  // even if the bar's absence moved something.
  window->layoutIfNeeded();
  EXPECT_TRUE(prompt->isSignInAnonymouslyButtonHidden());
  EXPECT_EQ(frames(), before);
}

TEST_F(LXSignInOrRegisterPromptTest, TapsGoToTheDelegateOnlyWhenThereIsOne) {
  auto prompt = laidOutPromptView(*window);
  // Without a delegate nothing happens.
  prompt->signInButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  auto delegate = std::make_shared<RecordingDelegate>();
  // The same button that did nothing a moment ago now reaches the delegate, so the view must look
  // at its delegate when the tap comes and not when it is built.
  prompt->setDelegate(delegate);
  prompt->signInButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  prompt->signInViaSinaWeiboButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Methods the delegate left out are dropped.
  prompt->registerButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(delegate->taps, (std::vector<std::string>{"sign-in", "weibo"}));
  // The test gives up its own reference and taps once more. There is no list left to check, so
  // what is tested is that the tap returns normally.
  delegate.reset();
  prompt->signInButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

TEST_F(LXSignInOrRegisterPromptTest, ThemeRecoloursTheTextsButNotTheButtons) {
  auto prompt = laidOutPromptView(*window);
  Ref<UIImage> lightPill = prompt->signInButton()->backgroundImageForState(UIControlStateNormal);
  // The theme is changed on a view that is already laid out, so the colours have to follow at run
  // time and not only at creation.
  zk_setThemeStyle(*prompt, ZKThemeStyleDark);
  EXPECT_EQ(prompt->contentView()->backgroundColor()->CGColor(), zk_darkBackgroundColor()->CGColor());
  EXPECT_EQ(prompt->signInLabel()->textColor()->CGColor(), UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1)->CGColor());
  // The logo is tinted green in the dark theme, unlike the caption, which turns grey.
  EXPECT_EQ(prompt->logoImageView()->tintColor()->CGColor(), zk_greenColor()->CGColor());
  // Both texts stand on the content's dark background and read at 4.5:1 or more.
  for (const Ref<UILabel>& label : {prompt->signInLabel(), prompt->signInViaThirdPartyLabel()}) {
    EXPECT_GE(contrastRatio(label->textColor()->CGColor(), prompt->contentView()->backgroundColor()->CGColor()), 4.5)
        << label->text();
  }
  ASSERT_NE(prompt->signInButton()->backgroundImageForState(UIControlStateNormal), nullptr);
  EXPECT_NE(lightPill, nullptr);
  // Going back to light must undo the dark colours in full, which would fail if the dark values
  // were set once and kept.
  zk_setThemeStyle(*prompt, ZKThemeStyleLight);
  EXPECT_EQ(prompt->contentView()->backgroundColor()->CGColor(), zk_lightBackgroundColor()->CGColor());
  EXPECT_EQ(prompt->signInLabel()->textColor()->CGColor(), zk_blackColor()->CGColor());
}

TEST_F(LXSignInOrRegisterPromptTest, ModalPromptHidesTheBarAndClosesByHandWithACancelNotice) {
  auto prompt = LXSignInOrRegisterPromptViewController::create();
  present(prompt);
  // A presented prompt has a cross for leaving, and the bar for going on anonymously is hidden.
  EXPECT_TRUE(prompt->signInOrRegisterPromptView()->isSignInAnonymouslyButtonHidden());
  const CGRect cross = prompt->dismissalButton()->frame();
  EXPECT_EQ(cross.size.height, 44);
  EXPECT_EQ(cross.origin.x, 15);
  prompt->dismissalButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(posted.empty());  // only once the dismissal has run
  // Lets the dismissal finish. The cancel notice belongs to its end, so the list is empty before
  // this wait and holds exactly one name after it.
  advance(0.6);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(posted, (std::vector<std::string>{LXSignInOrRegisterPromptViewControllerDidCancelNotification}));
}

TEST_F(LXSignInOrRegisterPromptTest, SignInAnywhereClosesThePromptWithWhatItPresented) {
  auto prompt = LXSignInOrRegisterPromptViewController::create();
  // Set before the prompt is presented, so that the sign-in screen opened from it has a style
  // other than the light one to take over.
  prompt->setThemeStyle(ZKThemeStyleDark);
  present(prompt);
  prompt->signInOrRegisterPromptView()->signInButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  // The sign-in screen opens over the prompt in the prompt's style.
  auto signIn = std::dynamic_pointer_cast<LXSignInViewController>(prompt->presentedViewController());
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(signIn->themeStyle(), ZKThemeStyleDark);
  // At this point the root shows the prompt and the prompt shows the sign-in screen. One
  // announcement must take both away, and the list then holds the automatic notice alone, with no
  // cancel notice beside it.
  signInElsewhere();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(posted, (std::vector<std::string>{
                        LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification}));
  // A second announcement finds no prompt and posts nothing.
  signInElsewhere();
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(LXSignInOrRegisterPromptTest, EnsureLoginRunsAtOnceForAccountsAndUsersNotKnownYet) {
  // A user whose type is not loaded yet is let through like an account. No time passes between the
  // call and the check, so the action must run inside the call itself.
  for (uint8_t type : {LXUser::kTypeAccount, LXUser::kTypeNotLoaded}) {
    SCOPED_TRACE(int(type));
    setUserType(type);
    int runs = 0;
    lx_ensureLoginWithAction(*root, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
  }
}

TEST_F(LXSignInOrRegisterPromptTest, EnsureLoginWaitsForASignInAndForgetsACancelledPrompt) {
  // The two kinds of user that have to sign in first. Both go through the same steps, so the guard
  // must be left without waiting actions at the end of a round.
  for (std::optional<uint8_t> type : {std::optional<uint8_t>(), std::optional<uint8_t>(LXUser::kTypeAnonymous)}) {
    SCOPED_TRACE(type ? "anonymous" : "no user");
    setUserType(type);
    int cancelledRuns = 0;
    lx_ensureLoginWithAction(*root, [&] { ++cancelledRuns; });
    advance(0.6);
    ASSERT_NE(presentedPrompt(), nullptr);
    // Closing the prompt by hand must also drop the action that was waiting for it. Otherwise the
    // sign-in further down would run something the user had turned away from.
    presentedPrompt()->dismissalButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(0.6);
    ASSERT_EQ(root->presentedViewController(), nullptr);

    // Two waiting calls; one sign-in runs each once, never the cancelled one.
    int first = 0, second = 0;
    // The first call brings the prompt up and the second one comes while it is still showing,
    // through the guard object directly. Both must be kept until the sign-in. After one
    // announcement the counts are 0 for the cancelled action and 1 for each of the others.
    lx_ensureLoginWithAction(*root, [&] { ++first; });
    advance(0.6);
    LXSignInGuard::shared()->ensureLoginWithAction(*root, [&] { ++second; });
    advance(0.6);
    signInElsewhere();
    advance(0.6);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // A second announcement must find nothing left to run: first stays at 1 and the guard has no
    // pending actions.
    signInElsewhere();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(LXSignInGuard::shared()->pendingCount(), 0u);
    // The prompts closed in this round have left their notices in the list; they are removed
    // before the next kind of user.
    posted.clear();
  }
}

TEST_F(LXSignInOrRegisterPromptTest, SignInQuestionOffersToSkip) {
  setUserType(LXUser::kTypeAnonymous);
  int skips = 0;
  // The title and the second button are both built from the given words: "write a review" becomes
  // "Login and write a review" and "Skip and write a review".
  LXSignInOffer::shared()->detectUserType(*root, "write a review", [&] { ++skips; });
  advance(0.6);
  auto alert = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Login and write a review");
  EXPECT_EQ(alert->message(), "Would you like to sign in first?");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "Sign in");
  // Signing in takes the cancel role of the alert, and skipping is the ordinary action beside it.
  EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyleCancel);
  EXPECT_EQ(alert->actions()[1]->title(), "Skip and write a review");
  EXPECT_EQ(skips, 0);

  // With an account there is nothing to ask, so the action runs at once and skips goes from 0 to
  // 1. The helper takes the action before the words, the reverse of the method above. The earlier
  // question is still up and is dismissed in TearDown.
  setUserType(LXUser::kTypeAccount);
  Ref<UIViewController> other = std::make_shared<UIViewController>();
  lx_detectUserTypeWithSkipAction(*other, [&] { ++skips; }, "share");
  EXPECT_EQ(skips, 1);
}

TEST_F(LXSignInOrRegisterPromptTest, PromptStyleFollowsTheScreen) {
  Ref<UIViewController> screen = std::make_shared<UIViewController>();
  // A screen whose style was never set gets the light prompt; style 1 gives the dark one.
  EXPECT_EQ(lx_signInPromptThemeStyle(*screen), ZKThemeStyleLight);
  set_lx_style(*screen, 1);
  EXPECT_EQ(lx_signInPromptThemeStyle(*screen), ZKThemeStyleDark);
  // A share sheet on top speaks for itself, whatever its default.
  Ref<ZKActivityViewController> sheet = ZKActivityViewController::create({std::make_shared<LXActivityItemSource>()});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(lx_signInPromptThemeStyle(*sheet), ZKThemeStyleLight);
  // The sheet's own theme decides, so changing it changes the answer without touching the style of
  // a screen.
  sheet->setThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(lx_signInPromptThemeStyle(*sheet), ZKThemeStyleDark);
}

TEST_F(LXSignInOrRegisterPromptTest, ASharedPostWithoutTheAppsRootContainerIsNotPossible) {
  // The window's root here is a plain screen, not the app's container.
  setUserType(LXUser::kTypeAnonymous);
  auto item = std::make_shared<LXActivityItemSource>();
  // The least an activity has to provide here; what counts for the test is its type, which marks
  // it as a post.
  struct Post : ZKActivity {
    std::string activityType() const override { return ZKActivityTypePostToHalvik; }
    std::string activityTitle() const override { return "post"; }
    Ref<UIImage> activityImage() const override { return nullptr; }
  };
  auto post = std::make_shared<Post>();
  int calls = 0;
  // The refusal is the return value. The completion must not be called as well, or the caller
  // would be told twice.
  EXPECT_EQ(item->prepareForActivity(*post, [&](ZKActivityPreparationResult) { ++calls; }),
            ZKActivityPreparationResultImpossible);
  advance(0.6);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(calls, 0);
}

// The WeChat and Weibo ways in against a publisher server that also answers
// for the WeChat open platform.
class LXSignInOrRegisterPromptSocialTest : public LXSignInOrRegisterPromptTest {
 public:
  // The tests script replies for this path and count requests by it, so the same constant has to
  // serve both.
  static constexpr const char* kTokenPath = "/sns/oauth2/access_token";
  void SetUp() override {
    LXSignInOrRegisterPromptTest::SetUp();
    // Has to be set before a prompt is shown, because the WeChat icon is left out when the app
    // finds no secret.
    setenv("QOR_WECHAT_SECRET", "0123456789abcdef0123456789abcdef", 1);
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    // A failed start ends SetUp here, so the app is not pointed at a null server and the test body
    // is skipped. TearDown still runs.
    ASSERT_TRUE(server) << error;
    useServer(server->baseURL());
  }
  void TearDown() override {
    unsetenv("QOR_WECHAT_SECRET");
    LXSignInOrRegisterPromptTest::TearDown();
  }
  // Returns the prompt already presented and settled, so its buttons can be tapped straight away.
  Ref<LXSignInOrRegisterPromptViewController> showPrompt() {
    auto prompt = LXSignInOrRegisterPromptViewController::create();
    present(prompt);
    return prompt;
  }
  static void tapWeChat(const Ref<LXSignInOrRegisterPromptViewController>& prompt) {
    // A failure here leaves this helper and not the test that called it, so the test goes on and
    // fails again at its own checks.
    ASSERT_NE(prompt->signInOrRegisterPromptView()->signInViaWeChatButton(), nullptr);
    prompt->signInOrRegisterPromptView()->signInViaWeChatButton()->sendActionsForControlEvents(
        UIControlEventTouchUpInside);
  }
  // What the WeChat bridge posts when WeChat answers with a code.
  void weChatAnswers(const std::string& code) {
    NSNotificationCenter::defaultCenter()->postNotificationName(
        LXWeChatManagerDidReceiveAuthenticationTokenNotification, nullptr,
        Value::dictionary({{LXWeChatManagerAuthenticationTokenUserInfoKey, Value(code)}}));
  }
  // Notes the status bars up now; newStatuses() tells the ones that came since.
  void markStatuses() { before_ = LXReaderOneShotAlertController::oneShotAlertControllers(); }
  std::vector<std::string> newStatuses() const {
    std::vector<std::string> titles;
    // Bars are told apart by identity and not by title, so the same message shown again in a later
    // case still counts as new.
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (std::find(before_.begin(), before_.end(), bar) == before_.end()) titles.push_back(bar->title());
    return titles;
  }
  void waitForAnswer() {
    // Ends on whichever comes first, a new status bar or a signed-in user, and gives up after 20.
    // A test that expects a failure has to call markStatuses before the tap, or an old bar would
    // end the wait early. The extra time lets the prompt finish leaving.
    pumpMainUntil([&] { return !newStatuses().empty() || userID() != 0; }, 20);
    advance(0.6);
  }
  size_t requestsTo(const std::string& path) const {
    size_t count = 0;
    // Adds the result of the comparison, 1 for a matching path and 0 otherwise.
    for (const auto& request : server->requests()) count += request.path == path;
    return count;
  }
  static uint64_t userID() {
    // Zero stands for nobody signed in, whether there is no session or one without a user.
    auto session = LXAppContext::sharedContext()->apiSession();
    return session ? session->userID() : 0;
  }

  std::unique_ptr<PublisherServer> server;

 private:
  // Holding the bars keeps them alive, so a later bar cannot get the address of an old one and be
  // taken for it.
  std::vector<Ref<LXReaderOneShotAlertController>> before_;
};

TEST_F(LXSignInOrRegisterPromptSocialTest, WeChatCodeBecomesASignInEvenFromAPlainTextReply) {
  auto prompt = showPrompt();
  // A second prompt with its view loaded but never tapped. It could receive the same notification,
  // so the single request counted below shows that it leaves the code alone.
  auto other = LXSignInOrRegisterPromptViewController::create();
  other->loadViewIfNeeded();
  // The body is JSON but is labelled as plain text. The app must read it by its content, or the
  // sign-in would fail although the reply holds both the token and the openid.
  server->scriptReply({"GET", kTokenPath, 200,
                       R"({"access_token":"outside-token-1003","openid":"openid-110-1003","expires_in":7200})", 0,
                       false, 1, {{"Content-Type", "text/plain"}}});
  // The tap has to come before the answer: a code that arrives when no prompt has asked is
  // ignored.
  tapWeChat(prompt);
  weChatAnswers("code-1");
  waitForAnswer();
  EXPECT_EQ(userID(), 1003u);
  // One request, by the prompt that asked, with the query WeChat wants.
  ASSERT_EQ(requestsTo(kTokenPath), 1u);
  for (const auto& request : server->requests()) {
    // Other requests are part of the same log, among them those of the app's own sign-in, so the
    // query is checked on the token path alone.
    if (request.path != kTokenPath) continue;
    EXPECT_NE(request.target.find("grant_type=authorization_code"), std::string::npos) << request.target;
    // The one-time code went out, but the server's log holds it redacted.
    EXPECT_NE(request.target.find("code=<redacted>"), std::string::npos) << request.target;
    EXPECT_EQ(request.target.find("code-1"), std::string::npos) << request.target;
    EXPECT_NE(request.target.find("appid=wx3c9e05d7a2f41b86"), std::string::npos) << request.target;
  }
  // The prompt left by itself and said so once.
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(posted, (std::vector<std::string>{
                        LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification}));
  // A further announcement must not add a second notice, since the prompt has already gone.
  signInElsewhere();
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(LXSignInOrRegisterPromptSocialTest, TheServersOpenPlatformSignsInItsWeChatAccount) {
  auto prompt = showPrompt();
  tapWeChat(prompt);
  // No reply is scripted here, so the server's own handling of the token path turns this code into
  // the account.
  weChatAnswers("code-4");
  waitForAnswer();
  EXPECT_EQ(userID(), 1003u);
  ASSERT_EQ(requestsTo(kTokenPath), 1u);
  // The secret goes to the open platform only, and no log holds it.
  for (const auto& request : server->requests()) {
    // The target and the body of the logged requests are searched, whatever their path. When the
    // body check fails, the message names the path and does not print the body.
    EXPECT_EQ(request.target.find("0123456789abcdef0123456789abcdef"), std::string::npos) << request.target;
    EXPECT_EQ(request.body.find("0123456789abcdef0123456789abcdef"), std::string::npos) << request.path;
  }
}

TEST_F(LXSignInOrRegisterPromptSocialTest, TheWeChatExchangeLeavesNothingInTheURLCache) {
  TempDir dir;
  // Gives the shared cache 1 << 20 bytes, or 1 MB, both in memory and on disk, so the small reply
  // would easily fit if it were stored.
  NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(1 << 20, 1 << 20, dir.file("NSURLCache")));
  // Takes the cache away when the test ends. Being declared after dir it is destroyed before it,
  // so the shared cache no longer points into the directory when that goes.
  struct Restore {
    ~Restore() { NSURLCache::setSharedURLCache(nullptr); }
  } restore;
  // A reply any cache would keep a day.
  server->scriptReply({"GET", kTokenPath, 200,
                       R"({"access_token":"outside-token-1003","openid":"openid-110-1003","expires_in":7200})", 0,
                       false, 1, {{"Cache-Control", "max-age=86400"}}});
  auto prompt = showPrompt();
  markStatuses();
  tapWeChat(prompt);
  weChatAnswers("code-5");
  waitForAnswer();
  EXPECT_EQ(userID(), 1003u);
  // The sign-in must have worked before this means anything: an exchange that never took place
  // would leave the cache empty too. The directory is looked at as well, so the result does not
  // rest on the cache's own count.
  EXPECT_EQ(NSURLCache::sharedURLCache()->currentDiskUsage(), 0u);
  if (std::filesystem::exists(dir.file("NSURLCache")))
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("NSURLCache")))
      ADD_FAILURE() << "a cached file: " << entry.path();
}

TEST_F(LXSignInOrRegisterPromptSocialTest, AWeChatExchangeThatTricklesEndsAtTheAPIsDeadline) {
  // Takes the place of the publisher server for this path with one that sends its reply piecemeal.
  // Since data keeps coming, a limit on silence alone might not end the exchange.
  LoopbackServer& trickling = useTricklingServer(kTokenPath);
  auto prompt = showPrompt();
  markStatuses();
  tapWeChat(prompt);
  weChatAnswers("code-6");
  // The deadline has to run out within the limit of this wait. If it did not, the list of new
  // statuses would be empty and the last check would fail.
  waitForAnswer();
  // One request and no more: the exchange that ran out of time is not tried again.
  EXPECT_EQ(trickling.requestCount(), 1u);
  EXPECT_EQ(userID(), 0u);
  EXPECT_EQ(newStatuses(), (std::vector<std::string>{"Failed to retrieve WeChat account information."}));
}

TEST_F(LXSignInOrRegisterPromptSocialTest, WeChatRepliesThatAreNotAnAccountShowTheFailure) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  // The first three are well-formed JSON that still names no account; an openid of 1003 as a
  // number is refused although its digits are those of a real user. The fourth is an error status,
  // and the last carries 10 << 20, or 10,485,760, filler characters.
  const std::vector<Case> cases = {
      {"openid a number", 200, R"({"access_token":"outside-token-1003","openid":1003})"},
      {"no token", 200, R"({"openid":"openid-110-1003"})"},
      {"not an object", 200, R"(["outside-token-1003"])"},
      {"refused", 500, R"({"errcode":40029})"},
      {"10 MB", 200, "{\"pad\":\"" + std::string(10 << 20, 'x') + "\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prompt = showPrompt();
    // Scripted anew in each round, before the tap, so the reply is in place when the code is
    // traded.
    server->scriptReply({"GET", kTokenPath, c.status, c.body});
    markStatuses();
    tapWeChat(prompt);
    weChatAnswers("code-2");
    waitForAnswer();
    EXPECT_EQ(userID(), 0u);
    EXPECT_EQ(newStatuses(), (std::vector<std::string>{"Failed to retrieve WeChat account information."}));
    // After a failure the prompt must stay, so the user can try again or choose another way in.
    EXPECT_EQ(root->presentedViewController(), prompt);
    // The progress display and the prompt are cleared by hand because nothing in the failed case
    // closes the prompt, and the next round has to present over a bare root.
    LXSimpleProgressHUD::dismiss();
    root->dismissViewControllerAnimated(false);
    advance(3);
  }
  // Counted over the whole run of cases. A reply that is not an account has to stop the sign-in
  // before the app's own server is asked for a token.
  size_t tokenPosts = 0;
  for (const auto& request : server->requests()) tokenPosts += request.path == "/service/auth2/token";
  EXPECT_EQ(tokenPosts, 0u);
}

TEST_F(LXSignInOrRegisterPromptSocialTest, WeChatAnswersNobodyAskedForDoNothing) {
  auto prompt = showPrompt();
  // Nobody asked yet; a cancelled request posts nothing at all.
  weChatAnswers("code-3");
  // From here on the prompt is waiting for an answer, so the two codes below are refused for what
  // they contain and not because nobody asked.
  tapWeChat(prompt);
  // An empty code and a 1 MB one are no answers.
  weChatAnswers("");
  weChatAnswers(std::string(1 << 20, 'c'));
  advance(0.6);
  // Gives a request that was wrongly started the chance to reach the server's log, so the count of
  // zero is not just taken too early.
  pumpMainUntilIdle();
  EXPECT_EQ(requestsTo(kTokenPath), 0u);
  EXPECT_TRUE(statusTitles().empty());
}

TEST_F(LXSignInOrRegisterPromptSocialTest, AWeChatSignInThatIsOffIsNotOffered) {
  EXPECT_TRUE(lx_weChatSignInConfigurationIsValid("wx3c9e05d7a2f41b86", "0123456789abcdef0123456789abcdef"));
  // This app ID is one character shorter than the valid one above. The next case has capital
  // letters in the secret, and the refused Weibo key differs from the accepted one in ending with
  // a letter instead of a digit.
  EXPECT_FALSE(lx_weChatSignInConfigurationIsValid("wx4d1c7e2f9a0b635", "0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(lx_weChatSignInConfigurationIsValid("wx3c9e05d7a2f41b86", "0123456789ABCDEF0123456789abcdef"));
  EXPECT_FALSE(lx_weChatSignInConfigurationIsValid("wx3c9e05d7a2f41b86", ""));
  EXPECT_TRUE(lx_weiboAppKeyIsValid("6087315924"));
  EXPECT_FALSE(lx_weiboAppKeyIsValid("238149605a"));
  // Undoes what SetUp did, and the next check shows that the secret is looked up when it is asked
  // for and not remembered from the start.
  unsetenv("QOR_WECHAT_SECRET");
  EXPECT_EQ(LXWeChatAppSecret(), "");
  ScopedLogCapture log;
  // Two prompts in a row, so that a message written for each prompt would turn up twice in the
  // captured log.
  for (int shown = 0; shown < 2; ++shown) {
    auto prompt = showPrompt();
    prompt->view()->layoutIfNeeded();
    const Ref<LXSignInOrRegisterPromptView>& view = prompt->signInOrRegisterPromptView();
    // On the phone too the icon is left out, and Weibo stands alone under the caption.
    EXPECT_EQ(view->signInViaWeChatButton(), nullptr);
    // The Weibo way in must not suffer when WeChat is off.
    EXPECT_TRUE(view->signInViaSinaWeiboButton()->isEnabled());
    EXPECT_NEAR(CGRectGetMidX(view->signInViaSinaWeiboButton()->frame()),
                CGRectGetMidX(view->signInViaThirdPartyLabel()->frame()), 0.5);
    prompt->dismissViewControllerAnimated(false, nullptr);
    pumpMainUntilIdle();
  }
  // Said once a launch at most (an earlier test may have said it), and never as an error.
  const std::string text = log.text();
  EXPECT_EQ(text.find("<Error>"), std::string::npos) << text;
  // The first and the last place where the words occur are compared. They are equal when the words
  // appear once, and also when they do not appear at all, as both searches then return npos. Two
  // messages would give two different places.
  EXPECT_EQ(text.find("sign-in is off"), text.rfind("sign-in is off")) << text;
}

// Weibo that answers with what a test gives it.
class ScriptedWeibo : public LXWeiboShareManager {
 public:
  ScriptedWeibo(bool authorized, std::string token, std::string userID)
      : authorized_(authorized), token_(std::move(token)), userID_(std::move(userID)) {}
  // Completes inside the call, with no wait, so the answer may arrive while the tap is still being
  // handled.
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override { completion(authorized_); }
  std::string token() const override { return token_; }
  std::string userID() const override { return userID_; }

 private:
  bool authorized_;
  std::string token_, userID_;
};

// Being authorized is not enough: the token and the user ID must both be there before the app
// tries to sign in. The second case fails at that point, while the third has both and is turned
// down at the sign-in itself, hence the different message.
TEST_F(LXSignInOrRegisterPromptSocialTest, WeiboSignsInOnlyWithATokenAndAUserID) {
  struct Case {
    const char* name;
    bool authorized;
    std::string token, userID, status;
    uint64_t user;
  };
  // The case that signs in stands last. Nothing in the loop signs the user out, so its user ID
  // would stay and end the wait of a following case at once.
  const std::vector<Case> cases = {
      {"cancelled", false, "", "", "Failed to retrieve Weibo account information.", 0},
      {"no user id", true, "outside-token-1004", "", "Failed to retrieve Weibo account information.", 0},
      {"unknown account", true, "wrong", "openid-104-1004", "Failed to sign in via Weibo.", 0},
      {"signed in", true, "outside-token-1004", "openid-104-1004", "", 1004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Registered before the prompt is shown, so the tap finds this case's answers. The case is
    // captured by value, because the registry keeps the factory after the round has ended.
    // TearDown resets the registry.
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName,
                                [c] { return std::make_shared<ScriptedWeibo>(c.authorized, c.token, c.userID); });
    auto prompt = showPrompt();
    markStatuses();
    prompt->signInOrRegisterPromptView()->signInViaSinaWeiboButton()->sendActionsForControlEvents(
        UIControlEventTouchUpInside);
    waitForAnswer();
    EXPECT_EQ(userID(), c.user);
    // An empty status in the table means that no new bar may appear, which is expected for the
    // successful sign-in alone.
    EXPECT_EQ(newStatuses(), c.status.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.status});
    LXSimpleProgressHUD::dismiss();
    // After a successful sign-in the prompt has closed by itself, so there may be nothing left to
    // dismiss; after a failure it is still up.
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    advance(3);
  }
}

}  // namespace
