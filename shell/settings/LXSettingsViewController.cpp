/*
 * Builds the settings table from rows made of blocks and runs the actions behind them. create()
 * fills settings_ once. After that the data source methods turn an index path into an item, ask
 * its blocks for text, badge and switch position, and send taps and switch changes back to its
 * handler. State is not copied into the rows, so showing a change takes only reloadTable(). The
 * slower jobs, such as measuring local data or binding Weibo, finish in callbacks that hold the
 * screen weakly and do nothing to it once it is gone.
 */
#include "shell/settings/LXSettingsViewController.h"

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSByteCountFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/imageloading/ImageDownloader.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/notifications/LXNotificationListViewController.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRootViewController.h"
#include "shell/settings/LXAboutViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSignOutConfirmation.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kHeaderFontSize = 13;
// The cell identifiers are used twice, when viewDidLoad() registers the classes and when
// cellForRowAtIndexPath() dequeues, and both places must agree.
constexpr const char* kButtonCell = "buttonCell";
constexpr const char* kSwitchCell = "switchCell";
constexpr const char* kHeader = "header";

// Fills the first "%@" of a localised format.
std::string displayName() {
  // The info dictionary may lack the key or hold another type. The name is then empty, and the
  // "Like %@" and "About %@" rows are shown without one.
  Value name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
  return name.isString() ? name.string() : std::string();
}

Ref<LXSettingsItem> item(LXSettingsItemType type) {
  auto made = std::make_shared<LXSettingsItem>();
  made->itemType = type;
  return made;
}

Ref<LXSettingsSection> section(std::optional<std::string> title, std::vector<Ref<LXSettingsItem>> items) {
  auto made = std::make_shared<LXSettingsSection>();
  made->title = std::move(title);
  made->items = std::move(items);
  return made;
}

// True only for a user who is not anonymous, has a session, and whose session stores the Weibo
// login method as a number. A missing user, session or key, or a value of another type, counts as
// not signed in with Weibo, so buildSettings() then offers the share section.
bool signedInWithWeibo(const LXAppContext& context) {
  const Ref<LXUser>& user = context.user();
  Ref<LXAPISession> session = context.apiSession();
  if (!user || user->type() == LXUser::kTypeAnonymous || !session) return false;
  std::optional<Value> method = session->sessionObjectForKey(LXUserLoginMethodSessionKey);
  return method && method->isNumber() && method->asInt64() == LXUserLoginMethodWeibo;
}

}  // namespace

Ref<LXSettingsViewController> LXSettingsViewController::create() {
  // The object must already be owned by a shared pointer before buildSettings() runs, because the
  // row blocks and observers take weak references to it. This is why the work is done here and not
  // in the constructor.
  auto screen = std::make_shared<LXSettingsViewController>();
  // The bar's items hold the screen weakly, so they are made once it is shared.
  screen->setLeftItem(LXBarViewControllerLeftItemPlainGoBack);
  screen->setBarTitle(lx_localizedString("Settings"));
  screen->buildSettings();
  return screen;
}

LXSettingsViewController::LXSettingsViewController() = default;

// The observers were added under this raw pointer, so they are removed under the same pointer
// before it becomes invalid.
LXSettingsViewController::~LXSettingsViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// Decides which sections exist, from the user at this moment. An anonymous user gets five, with
// the share section first and no account section. A Weibo sign-in also gets five, without share
// but with account last. Any other sign-in gets all six. The index of a section therefore varies,
// so look rows up through itemAt() and don't rely on fixed section numbers.
void LXSettingsViewController::buildSettings() {
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  if (!signedInWithWeibo(*context)) settings_.push_back(lx_shareSection());
  settings_.push_back(lx_readSection());
  settings_.push_back(lx_notificationSection());
  settings_.push_back(lx_dataSection());
  settings_.push_back(lx_miscSection());
  if (context->user() && context->user()->type() != LXUser::kTypeAnonymous) settings_.push_back(lx_accountSection());

  // The screen owns settings_, which owns the items and their blocks. A strong reference in a
  // block would close that circle and the destructor would never run, so the blocks that need the
  // screen lock a weak one when called.
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  auto reload = [weak](const Ref<NSNotification>&) {
    if (auto self = weak.lock()) self->reloadTable();
  };
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, reload, kLXDidReceiveWeiboScreenNameNotification);
  // Passing the context as the object limits this observer to session changes posted by that
  // context. The other two accept the notification from any sender.
  center->addObserver(this, reload, LXAppContextDidChangeAPISessionNotification, context.get());
  center->addObserver(this, reload, LXUserNumberOfUnreadFeedbackDidUpdateNotification);
}

Ref<LXSettingsSection> LXSettingsViewController::lx_shareSection() {
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  auto weibo = item(LXSettingsItemTypeButton);
  // The text follows the bridge's state each time the row is shown: no token offers binding, a
  // token without a screen name gives the plain logout text, and a token with a name puts the name
  // in the text. The name can arrive after the token, and the screen name notification then
  // reloads the table to show it.
  weibo->titleBlock = [] {
    auto bridge = LXWeiboShareManager::sharedManager();
    if (bridge->token().empty()) return lx_localizedString("Bind Weibo account");
    std::string name = bridge->screenName();
    if (name.empty()) return lx_localizedString("Logout Weibo account");
    return lx_localizedFormat("Logout Weibo account: %@", name);
  };
  weibo->handlerBlock = [weak](const Value&) {
    if (auto self = weak.lock()) self->bindOrUnbindWeibo();
  };
  return section(lx_localizedString("SHARE ACCOUNT"), {weibo});
}

Ref<LXSettingsSection> LXSettingsViewController::lx_readSection() {
  auto lock = item(LXSettingsItemTypeSwitch);
  lock->title = lx_localizedString("Prevent screen lock during reading");
  // Both blocks go through the shared context on each call and capture nothing, so the row shows
  // whatever the configuration holds when it is displayed.
  lock->valueBlock = [] { return Value(LXAppContext::sharedContext()->conf()->isAutoLockDisabledInReader()); };
  lock->handlerBlock = [](const Value& on) {
    LXAppContext::sharedContext()->conf()->setAutoLockDisabledInReader(on.asBool());
  };
  return section(lx_localizedString("READING"), {lock});
}

Ref<LXSettingsSection> LXSettingsViewController::lx_notificationSection() {
  auto push = item(LXSettingsItemTypeSwitch);
  push->title = lx_localizedString("Allow Push Notification");
  // The configuration stores the opposite of what the switch shows. Switch on means disabled is
  // false, so both the read here and the write in the handler negate the value.
  push->valueBlock = [] { return Value(!LXAppContext::sharedContext()->conf()->isPushNotificationDisabled()); };
  push->handlerBlock = [](const Value& on) {
    Ref<LXAppContext> context = LXAppContext::sharedContext();
    // Stored first: registering reads it.
    context->conf()->setPushNotificationDisabled(!on.asBool());
    // Without a manager the choice is still stored, and only the registering or unregistering is
    // left out.
    const Ref<LXNotificationManager>& manager = context->notificationManager();
    if (!manager) return;
    if (on.asBool())
      manager->registerApplicationNotifications();
    else
      manager->unregisterApplicationNotifications();
  };
  return section(lx_localizedString("NOTIFICATION"), {push});
}

Ref<LXSettingsSection> LXSettingsViewController::lx_dataSection() {
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  auto clean = item(LXSettingsItemTypeButton);
  // A size of 0 means not measured yet, or just cleaned, and gives the text without a figure. Once
  // lx_updateUserDataSize() has stored a total, the reload asks this block again and the formatted
  // size appears.
  clean->titleBlock = [weak] {
    auto self = weak.lock();
    if (!self || self->userDataSize_ == 0) return lx_localizedString("Clean up local data");
    return lx_localizedFormat("Clean up local data: %@", NSByteCountFormatter::stringFromByteCount(
                                                  self->userDataSize_, NSByteCountFormatterCountStyle::File));
  };
  clean->handlerBlock = [weak](const Value&) {
    if (auto self = weak.lock()) self->lx_purge();
  };
  return section(lx_localizedString("DATA"), {clean});
}

Ref<LXSettingsSection> LXSettingsViewController::lx_miscSection() {
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  auto rate = item(LXSettingsItemTypeButton);
  rate->title = lx_localizedFormat("Like %@", displayName());
  rate->handlerBlock = [weak](const Value&) {
    if (auto self = weak.lock()) self->lx_rateInAppStore();
  };
  auto feedback = item(LXSettingsItemTypeButton);
  feedback->title = lx_localizedString("Feedback");
  feedback->unreadBadgeNumberBlock = []() -> uint64_t {
    const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
    // kNotLoaded is a marker and not a count, so it is turned into 0 and never reaches the badge
    // as a number.
    if (!user || user->numberOfUnreadFeedback == LXUser::kNotLoaded) return 0;
    return user->numberOfUnreadFeedback;
  };
  feedback->handlerBlock = [weak](const Value&) {
    if (auto self = weak.lock()) self->pushScreen("LXFeedbackViewController");
  };
  auto changeLog = item(LXSettingsItemTypeButton);
  changeLog->title = lx_localizedString("settings-view-controller.changelog-item.title");
  changeLog->handlerBlock = [weak](const Value&) {
    if (auto self = weak.lock()) self->openChangeLog();
  };
  auto about = item(LXSettingsItemTypeButton);
  about->title = lx_localizedFormat("About %@", displayName());
  about->handlerBlock = [weak](const Value&) {
    if (auto self = weak.lock()) self->pushScreen(LXAboutViewController::kClassName);
  };
  return section(lx_localizedString("MISC"), {rate, feedback, changeLog, about});
}

Ref<LXSettingsSection> LXSettingsViewController::lx_accountSection() {
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  auto logout = item(LXSettingsItemTypeButton);
  logout->title = lx_localizedString("Logout");
  logout->handlerBlock = [weak](const Value&) {
    if (auto self = weak.lock()) self->lx_logout();
  };
  // This section has no header text, which viewForHeaderInSection() shows as an empty string.
  return section(std::nullopt, {logout});
}

// Creates the table and registers the cell and header factories under the identifiers used later
// for dequeuing. The sections already exist by now, so the table can be filled as soon as it asks
// for its counts.
void LXSettingsViewController::viewDidLoad() {
  LXBarViewController::viewDidLoad();
  const Ref<UIView>& content = contentView();
  content->setAutoresizesSubviews(true);
  tableView_ = UITableView::create(content->bounds(), UITableViewStyleGrouped);
  // The table fills the whole content view and runs beneath the bar. The inset keeps the first row
  // clear of it, and the offset starts the scroll position at the matching place: with a bar 64
  // high, the inset is 64 and the offset is -64. Change the three settings together.
  const double top = bar()->frame().size.height;
  tableView_->setContentInset({top, 0, 0, 0});
  tableView_->setScrollIndicatorInsets({top, 0, 0, 0});
  tableView_->setContentOffset({0, -top});
  tableView_->setBackgroundColor(zk_lightBackgroundColor());
  Ref<LXSettingsViewController> self = selfAs<LXSettingsViewController>();
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  tableView_->registerClass([] { return LXButtonSettingsCell::create(); }, kButtonCell);
  tableView_->registerClass([] { return LXSwitchSettingsCell::create(); }, kSwitchCell);
  tableView_->registerHeaderFooterClass([] { return UITableViewHeaderFooterView::create(kHeader); }, kHeader);
  content->addSubview(tableView_);
}

void LXSettingsViewController::viewDidAppear(bool animated) {
  LXBarViewController::viewDidAppear(animated);
  // Measured on every appearance and not just the first, since the data may have grown while
  // another screen was in front.
  lx_updateUserDataSize();
  // Seeing this screen is enough to turn off the user's feedback badge flag. The count in the
  // feedback row is a separate value and stays as it is.
  if (const Ref<LXUser>& user = LXAppContext::sharedContext()->user()) user->setShowsUnreadBadgeForFeedback(false);
}

void LXSettingsViewController::reloadTable() {
  // Notifications and setUserDataSize() can come before the view has loaded, when there is no
  // table yet. Nothing is lost, because the rows ask for their values when they are first shown.
  if (tableView_) tableView_->reloadData();
}

// Maps an index path to its item, or to nullptr when the section or row is negative or past the
// end. The sign is tested before the cast to size_t, since a negative number would turn into a
// huge one. The pointer is borrowed from settings_ and must not be kept beyond it.
const LXSettingsItem* LXSettingsViewController::itemAt(NSIndexPath indexPath) const {
  if (indexPath.section < 0 || size_t(indexPath.section) >= settings_.size()) return nullptr;
  const auto& items = settings_[size_t(indexPath.section)]->items;
  if (indexPath.row() < 0 || size_t(indexPath.row()) >= items.size()) return nullptr;
  return items[size_t(indexPath.row())].get();
}

int64_t LXSettingsViewController::numberOfSectionsInTableView(UITableView&) { return int64_t(settings_.size()); }

int64_t LXSettingsViewController::numberOfRowsInSection(UITableView&, int64_t section) {
  // at() throws for a section outside settings_, so the table must ask only for sections that
  // numberOfSectionsInTableView() reported.
  return int64_t(settings_.at(size_t(section))->items.size());
}

// Dresses a reused or new cell for one row. The index path must lie within the counts given to the
// table, because the item is dereferenced without a test.
Ref<UITableViewCell> LXSettingsViewController::cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  const LXSettingsItem& row = *itemAt(indexPath);
  const char* identifier = row.itemType == LXSettingsItemTypeSwitch ? kSwitchCell : kButtonCell;
  auto cell = std::dynamic_pointer_cast<LXSettingsCell>(tableView.dequeueReusableCellWithIdentifier(identifier, indexPath));
  cell->setDelegate(std::static_pointer_cast<LXSettingsCellDelegate>(selfAs<LXSettingsViewController>()));
  if (auto button = std::dynamic_pointer_cast<LXButtonSettingsCell>(cell)) {
    // Set on every pass, with 0 for rows that have no badge block, so that a reused button cell
    // doesn't keep the badge of the row it showed before.
    button->setUnreadBadgeNumber(row.unreadBadgeNumberBlock ? row.unreadBadgeNumberBlock() : 0);
  }
  UILabel& label = *cell->textLabel();
  // Colour and alignment go back to the defaults first, because a reused cell may still be red and
  // centred from the sign-out row.
  label.setTextColor(zk_blackColor());
  label.setTextAlignment(NSTextAlignmentLeft);
  if (!row.titleBlock) {
    label.setText(row.title);
    // The sign-out row is recognised by its text alone. This must use the same localised key as
    // lx_accountSection(), or the row loses its centred red look.
    if (row.title == lx_localizedString("Logout")) {
      label.setTextAlignment(NSTextAlignmentCenter);
      label.setTextColor(zk_redColor());
    }
  } else {
    label.setText(row.titleBlock());
  }
  // Button rows have no value block, so their cells are given no value.
  if (row.valueBlock) cell->setValue(row.valueBlock());
  return cell;
}

Ref<UIView> LXSettingsViewController::viewForHeaderInSection(UITableView& tableView, int64_t section) {
  Ref<UITableViewHeaderFooterView> header = tableView.dequeueReusableHeaderFooterViewWithIdentifier(kHeader);
  const auto& title = settings_.at(size_t(section))->title;
  // Headers are reused too, so a section without a title must write an empty text over the
  // previous one.
  header->textLabel()->setText(title.value_or(""));
  header->textLabel()->setFont(zk_systemFontOfSize(kHeaderFontSize));
  header->textLabel()->setTextColor(zk_grayColor());
  return header;
}

double LXSettingsViewController::heightForHeaderInSection(UITableView& tableView, int64_t section) {
  return UITableViewDelegate::heightForHeaderInSection(tableView, section);
}

void LXSettingsViewController::willDisplayCell(UITableView& tableView, UITableViewCell& cell, NSIndexPath indexPath) {
  auto* settingsCell = dynamic_cast<LXSettingsCell*>(&cell);
  if (!settingsCell) return;
  // Tells the cell where it sits in its section. In a section of four rows, row 0 is the first and
  // row 3 the last; in a section with a single row, that row is both.
  settingsCell->setFirstRowInSection(indexPath.row() == 0);
  settingsCell->setLastRowInSection(indexPath.row() == tableView.numberOfRowsInSection(indexPath.section) - 1);
}

void LXSettingsViewController::didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const LXSettingsItem* row = itemAt(indexPath);
  // A tap acts on button rows only. The handler of a switch row reads a boolean, which the null
  // Value sent here does not carry; those handlers are called from settingsCellDidChangeValue()
  // instead.
  if (row && row->itemType == LXSettingsItemTypeButton && row->handlerBlock) row->handlerBlock(Value());
}

void LXSettingsViewController::settingsCellDidChangeValue(LXSettingsCell& cell) {
  if (!tableView_) return;
  // The cell does not know its item, and it may be reused for another row, so its position is
  // looked up at the moment of the change. A cell that has no index path in the table is ignored.
  std::optional<NSIndexPath> indexPath = tableView_->indexPathForCell(&cell);
  if (!indexPath) return;
  const LXSettingsItem* row = itemAt(*indexPath);
  if (row && row->handlerBlock) row->handlerBlock(cell.value());
}

void LXSettingsViewController::bindOrUnbindWeibo() {
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  auto bridge = LXWeiboShareManager::sharedManager();
  // Makes the completion for either direction, differing only in the message. The status is
  // captured as a bare pointer, which is sound for the string literals passed below; a temporary
  // string's buffer would be gone by the time the completion runs. A failure, or a screen that has
  // closed, shows nothing.
  auto done = [weak](const char* status) {
    return [weak, status](bool success) {
      auto self = weak.lock();
      if (!success || !self) return;
      self->reloadTable();
      LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString(status), ZKThemeStyleLight);
    };
  };
  if (bridge->token().empty()) {
    // Binding starts at once, whereas unbinding below asks for confirmation first.
    bridge->requestForAccessTokenWithCompletion(done("Bind succesfully"));
    return;
  }
  auto alert = UIAlertController::alertControllerWithTitle(lx_localizedString("Confirm to unbind?"), "",
                                                           UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Unbind"), UIAlertActionStyleDefault,
                                                  [bridge, done](UIAlertAction&) {
                                                    bridge->logoutWithCompletion(done("Unbind succesfully"));
                                                  }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  presentViewController(alert, true);
}

void LXSettingsViewController::lx_updateUserDataSize() {
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  // The paths are read here: the router changes on main when the user does.
  Ref<LXFileManager> files = LXAppContext::sharedContext()->fileManager();
  // The temporary directory is counted in any case, while the user's home and cache paths are
  // added only where the router has them.
  std::vector<std::string> trees{NSTemporaryDirectory()};
  if (files) {
    for (const auto& path : {files->router()->homePath(), files->router()->cachePath()})
      if (path) trees.push_back(*path);
  }
  // Walking the trees can take long, so it happens off the main queue. The job owns its copies of
  // the paths and the file manager, and holds the screen weakly, so leaving the screen doesn't
  // keep it alive.
  DispatchQueue::global()->async([weak, files, trees] {
    int64_t total = 0;
    // With no file manager each tree counts as 0, and the total is just the image and URL caches.
    for (const std::string& tree : trees) total += files ? files->accumulatedFileSizeWithPath(tree) : 0;
    total += int64_t(ImageDownloader::sharedDownloader()->imageCache()->diskSize());
    total += int64_t(NSURLCache::sharedURLCache()->currentDiskUsage());
    // The size and the table belong to the main queue, so the result is handed back there before
    // either is touched.
    DispatchQueue::main()->async([weak, total] {
      auto self = weak.lock();
      if (!self) return;
      self->userDataSize_ = total;
      self->reloadTable();
    });
  });
}

void LXSettingsViewController::lx_purge() {
  Weak<LXSettingsViewController> weak = weakSelfAs<LXSettingsViewController>();
  auto alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("Confirm to clean user data?"),
      lx_cleanUpConfirmationMessage(LXAppContext::sharedContext()->unsentRows()),
      UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Confirm to clean up"), UIAlertActionStyleDefault,
                                                  [weak](UIAlertAction&) {
                                                    auto self = weak.lock();
                                                    if (!self) return;
                                                    if (self->purgeNow()) {
                                                      LXSimpleProgressHUD::showSuccessWithStatus(
                                                          lx_localizedString("All user data cleaned!"),
                                                          ZKThemeStyleLight);
                                                    } else {
                                                      LXSimpleProgressHUD::showErrorWithStatus(
                                                          lx_localizedString("Some local data could not be removed"),
                                                          ZKThemeStyleLight);
                                                    }
                                                  }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  presentViewController(alert, true);
}

// Deletes in a fixed order: user data first, then the image cache, logs, URL responses and
// temporary files. If the first step reports a fault, the function returns at once and the caches,
// logs and displayed size stay untouched. A temporary file that can't be removed doesn't stop the
// rest; it only makes the result false.
bool LXSettingsViewController::purgeNow() {
  // A storage that cannot keep the rows the server has not taken deletes nothing of the user's.
  if (LXAppContext::sharedContext()->purgeUserData() != StorageFault::none) return false;
  ImageDownloader::sharedDownloader()->imageCache()->clearDisk();
  HVKLogger::sharedLogger()->clearLogs();
  NSURLCache::sharedURLCache()->removeAllCachedResponses();
  // Only the top level of the temporary directory, and never through a link.
  bool removedAll = true;
  auto files = NSFileManager::defaultManager();
  const std::string temporary = NSTemporaryDirectory();
  for (const std::string& name : files->contentsOfDirectoryAtPath(temporary)) {
    // The length test comes first because size() - 4 would wrap around for shorter names and
    // compare() would throw. "a.tmp" has 5 characters, is compared from position 1 and matches;
    // "tmp" has 3 and is skipped, as is "a.tmp.txt".
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    std::string path = temporary;
    // The directory may come with or without its final slash: "/tmp" and "/tmp/" both lead to
    // "/tmp/a.tmp".
    if (path.empty() || path.back() != '/') path += '/';
    if (!files->removeItemAtPath(path + name)) removedAll = false;
  }
  // The figure is reset without measuring, so the row drops its size right away. The next
  // appearance of the screen measures what is really left.
  userDataSize_ = 0;
  reloadTable();
  return removedAll;
}

void LXSettingsViewController::lx_logout() {
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  // The confirmation keeps the context alive and not the screen, so signing out doesn't depend on
  // this screen still being open. The user is tested again on confirming, since the user may have
  // gone while the question was showing.
  presentViewController(lx_signOutConfirmation(context,
                                               [context] {
                                                 if (context->user())
                                                   lx_signOutSendingFirst(context, ZKThemeStyleLight,
                                                                          kLXSignOutSyncTimeout);
                                               }),
                        true);
}

void LXSettingsViewController::lx_rateInAppStore() {
  LXURLOpener::sharedOpener()->zk_openURL(
      "qor://app_store", Value::dictionary({{"LXOpenURLFromViewControllerKey", std::string(className())}}));
}

void LXSettingsViewController::openChangeLog() {
  // The web base is https but for a local test server (QOR_SERVER), which speaks plain http.
  std::string base = std::string("https://") + LXEnvProduction::kDefaultMainHost;
  // Any environment that is not an LXEnvProduction keeps the default host set above.
  if (auto env = std::dynamic_pointer_cast<LXEnvProduction>(LXAppContext::sharedContext()->env()))
    base = env->webBaseURL();
  LXURLOpener::sharedOpener()->zk_openURL(
      base + "/app/changelog",
      Value::dictionary({{"LXOpenURLAlwaysBuiltinWebBrowserKey", true},
                         {"LXOpenURLSharableKey", false},
                         {"LXOpenURLFromViewControllerKey", std::string(className())}}));
}

// Does nothing when no root controller is found for this screen; the new screen is made only once
// there is one to push it.
void LXSettingsViewController::pushScreen(const std::string& className) {
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  if (root) root->lx_pushViewController(lx_makeScreen(className));
}

// Registers factories and not instances, so a new screen is made on each call. The key is the same
// kClassName that the code passes to pushScreen() for the about screen.
void LXSettingsRegisterScreens() {
  LXNeighbours::registerClass(LXSettingsViewController::kClassName, [] { return LXSettingsViewController::create(); });
  LXNeighbours::registerClass(LXAboutViewController::kClassName, [] { return LXAboutViewController::create(); });
  LXNeighbours::registerClass(LXNotificationListViewController::kClassName,
                              [] { return LXNotificationListViewController::create(); });
}
