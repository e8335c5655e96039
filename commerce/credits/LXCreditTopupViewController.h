#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commerce/credits/LXCreditTopupVoucherCell.h"
#include "platform/foundation/Date.h"
#include "platform/uikit/UITableView.h"
#include "ui/bars/LXBarViewController.h"

// The notices below the voucher list; it sizes itself to its text whenever
// its width changes.
class LXCreditTopupFooterView : public UIView {
 public:
  // 0 light, 1 dark.
  static Ref<LXCreditTopupFooterView> create(uint64_t themeStyle);
  explicit LXCreditTopupFooterView(uint64_t themeStyle);
  void setFrame(CGRect frame) override;
  void layoutSubviews() override;
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& noticesLabel() const { return noticesLabel_; }
  // How often the footer measured its text (a change of width measures again).
  uint64_t measurements() const { return measurements_; }
  std::string className() const override { return "_LXCreditTopupFooterView"; }

 private:
  void setUp();
  uint64_t themeStyle_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> noticesLabel_;
  uint64_t measurements_ = 0;
};

// "Buy credits": the voucher products of the credit manager, a price button
// each; a tap pays through the payment queue and the screen waits for that
// payment's outcome, then says how it went and, on success, closes.
class LXCreditTopupViewController : public LXBarViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public LXCreditTopupVoucherCellDelegate {
 public:
  static constexpr const char* kClassName = "LXCreditTopupViewController";
  static constexpr double kRowHeight = 50;
  static Ref<LXCreditTopupViewController> create();
  LXCreditTopupViewController();
  ~LXCreditTopupViewController() override;

  // 0 light, 1 dark.
  uint64_t themeStyle() const { return themeStyle_; }
  void setThemeStyle(uint64_t style);
  // The products shown: nullopt until the manager's first change after this screen asked.
  const std::optional<std::vector<Ref<SKProduct>>>& products() const { return products_; }
  const Ref<UITableView>& tableView() const { return tableView_; }
  // The voucher this screen paid for and waits on; "" when none.
  const std::string& payingProductIdentifier() const { return paying_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void updateAppearance() override;
  void lx_dismiss();

  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void creditTopupVoucherCellDidInitiatePurchasingProduct(LXCreditTopupVoucherCell& cell,
                                                          const Ref<SKProduct>& product) override;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;
  std::string className() const override { return kClassName; }

 private:
  void setUp();
  uint64_t hudStyle() const;
  void purchaseDidComplete(const Value& userInfo);
  void purchaseDidFail(const Value& userInfo);
  void purchaseDidCompleteButFailedToDeposit(const Value& userInfo);
  void purchaseDidDefer(const Value& userInfo);
  // Whether an outcome is of the payment this screen started; it then stops waiting.
  bool takeOutcome(const Value& userInfo);

  uint64_t themeStyle_ = 0;
  std::optional<std::vector<Ref<SKProduct>>> products_;
  // Set once the store has answered, either way: a screen that appears after a
  // failed answer must not put up a wait no answer will end.
  bool productsAnswered_ = false;
  Ref<UITableView> tableView_;
  std::string paying_;
  // Set once the success message shows, which the closing screen leaves up.
  bool showsOutcome_ = false;
};

// One top-up as a record: when and how many cents.
class LXCreditTopupRecord {
 public:
  LXCreditTopupRecord(Date date, uint64_t amount) : date_(date), amount_(amount) {}
  static LXCreditTopupRecord creditTopupRecordWithDate(Date date, uint64_t amount) { return {date, amount}; }
  Date date() const { return date_; }
  uint64_t amount() const { return amount_; }
  // The archive: {"date", "amount"}; nullopt for one without both.
  Value archived() const;
  static std::optional<LXCreditTopupRecord> fromArchive(const Value& archive);
  bool operator==(const LXCreditTopupRecord& other) const {
    return date_.timeIntervalSince1970() == other.date_.timeIntervalSince1970() && amount_ == other.amount_;
  }

 private:
  Date date_;
  uint64_t amount_;
};
