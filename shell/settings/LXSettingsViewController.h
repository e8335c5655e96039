#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "shell/settings/LXSettingsCell.h"
#include "shell/settings/LXSettingsItem.h"
#include "ui/bars/LXBarViewController.h"

// Posted by the Weibo bridge when the screen name of its token arrives.
inline constexpr const char* kLXDidReceiveWeiboScreenNameNotification = "kLXDidReceiveWeiboScreenNameNotification";

// The settings screen: a grouped table of sections built once, when the screen
// is made, whose rows bind Weibo, switch the screen lock and pushes, show and
// clean the local data, rate the app, open feedback, the change log and about,
// and sign out. Sign-ins while it exists only reload the rows.
class LXSettingsViewController : public LXBarViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public LXSettingsCellDelegate {
 public:
  static constexpr const char* kClassName = "LXSettingsViewController";
  static Ref<LXSettingsViewController> create();
  LXSettingsViewController();
  ~LXSettingsViewController() override;

  const std::vector<Ref<LXSettingsSection>>& settings() const { return settings_; }
  // nullptr until the view loads.
  const Ref<UITableView>& tableView() const { return tableView_; }
  // The last total of the local data in bytes; 0 until known and after a clean-up.
  int64_t userDataSize() const { return userDataSize_; }
  // Shows a total measured elsewhere (a demo's fixed figure).
  void setUserDataSize(int64_t size) {
    userDataSize_ = size;
    reloadTable();
  }

  // Measures the local data on a global queue and shows it when done.
  void lx_updateUserDataSize();
  // Asks, then deletes the user's local data, caches, logs and temporary files.
  void lx_purge();
  // Asks, then signs the user out.
  void lx_logout();
  void lx_rateInAppStore();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  int64_t numberOfSectionsInTableView(UITableView& tableView) override;
  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  Ref<UIView> viewForHeaderInSection(UITableView& tableView, int64_t section) override;
  double heightForHeaderInSection(UITableView& tableView, int64_t section) override;
  void willDisplayCell(UITableView& tableView, UITableViewCell& cell, NSIndexPath indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void settingsCellDidChangeValue(LXSettingsCell& cell) override;

  std::string className() const override { return kClassName; }

 private:
  void buildSettings();
  Ref<LXSettingsSection> lx_shareSection();
  Ref<LXSettingsSection> lx_readSection();
  Ref<LXSettingsSection> lx_notificationSection();
  Ref<LXSettingsSection> lx_dataSection();
  Ref<LXSettingsSection> lx_miscSection();
  Ref<LXSettingsSection> lx_accountSection();
  void bindOrUnbindWeibo();
  void openChangeLog();
  void pushScreen(const std::string& className);
  // Runs the clean-up; false when a temporary entry stayed.
  bool purgeNow();
  void reloadTable();
  const LXSettingsItem* itemAt(NSIndexPath indexPath) const;

  Ref<UITableView> tableView_;
  std::vector<Ref<LXSettingsSection>> settings_;
  int64_t userDataSize_ = 0;
};

// Registers the settings, about and notification screens by class name.
void LXSettingsRegisterScreens();
