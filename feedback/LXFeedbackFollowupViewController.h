/*
 * Holds the state of one thread's screen: the thread, its replies, the current request and the
 * flags that track the read mark. The thread can come as an object through setFeedback or as a
 * number through setParams, so code here must cope with feedback_ being null or feedbackID_ being
 * kNoFeedbackID. Loading has separate requests for the thread and for its replies, and
 * followupsArrived is handed the built rows together with a generation number. Outside code can
 * set the thread, style and route parameters, while loading and button handling stay private.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "app/LXAPITask.h"
#include "app/LXRouter.h"
#include "feedback/LXFeedback.h"
#include "feedback/LXFeedbackFollowupCell.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenTitleBar.h"

// One help-desk thread: the opening message and every reply, built off the
// main thread; marked read once it loaded; deleted after a confirmation;
// answered through the compose sheet while open; its images open full screen.
class LXFeedbackFollowupViewController : public UIViewController,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate,
                                         public LXFeedbackFollowupCellDelegate,
                                         public LXRouteParametersReceiver,
                                         public ZKPresentationHooks {
 public:
  static constexpr const char* kClassName = "LXFeedbackFollowupViewController";
  // The largest 64-bit value marks "no id", so 0 is not treated as missing; compare with this
  // constant instead of testing for zero.
  static constexpr uint64_t kNoFeedbackID = UINT64_MAX;
  static Ref<LXFeedbackFollowupViewController> create();
  ~LXFeedbackFollowupViewController() override;

  // Null until a thread is set, so check before dereferencing.
  const Ref<LXFeedback>& feedback() const { return feedback_; }
  // Stores the thread; on screen it loads at once.
  void setFeedback(const Ref<LXFeedback>& feedback);
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  // The route's "id"; kNoFeedbackID when none or not a number.
  uint64_t feedbackID() const { return feedbackID_; }
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  // Returns a reference to the member itself, not a snapshot; copy the vector if it must outlast a
  // reload.
  const std::vector<Ref<LXFeedbackFollowup>>& feedbackFollowups() const { return followups_; }
  const Ref<LXAPITask>& requestTask() const { return requestTask_; }

  const Ref<UITableView>& tableView() const { return tableView_; }
  const Ref<UIButton>& replyButton() const { return replyButton_; }
  const Ref<UIButton>& deleteButton() const { return deleteButton_; }
  const Ref<UIButton>& popButton() const { return popButton_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicator_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;

  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  // The image list is borrowed for the call, so work that finishes later needs its own copy.
  void feedbackFollowupCellDidTapImageAtIndex(LXFeedbackFollowupCell& cell, uint64_t index,
                                              const std::vector<LXFeedbackImageSource>& imageSources) override;
  std::string className() const override { return kClassName; }

 private:
  // A missing thread counts as closed, so callers need no null check of their own; the null test
  // comes first because isClosed() is called through the pointer.
  bool feedbackIsClosed() const { return !feedback_ || feedback_->isClosed(); }
  void startLoading();
  void requestFeedback();
  void requestFeedbackFollowups();
  // The generation ties the rows to the request that asked for them, so a late answer to an older
  // request can be told from the newest one. The rows come by value, which lets the caller move
  // them in.
  void followupsArrived(uint64_t generation, std::vector<Ref<LXFeedbackFollowup>> rows);
  void loadFailed();
  void endLoading();
  void markReadIfNeeded();
  void themeStyleDidChange();
  void didClickPopButton();
  void didClickDeleteButton();
  void didClickReplyButton();

  Ref<LXFeedback> feedback_;
  uint64_t feedbackID_ = kNoFeedbackID;
  ZKThemeStyle themeStyle_ = ZKThemeStyleDefault;
  std::vector<Ref<LXFeedbackFollowup>> followups_;
  Ref<LXAPITask> requestTask_;
  // Only the newest request's reply is shown.
  uint64_t generation_ = 0;
  // The loaded thread had unread replies the server has not yet been told of.
  bool readMarkPending_ = false;
  // Separate from readMarkPending_, so that a mark still owed and a mark being sent can be told
  // apart.
  bool readMarkInFlight_ = false;
  Ref<LXFeedbackFollowupCell> templateLayoutCell_;
  Ref<LXAttachmentFeedbackFollowupCell> templateLayoutAttachmentCell_;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<UIButton> popButton_;
  Ref<UIButton> deleteButton_;
  Ref<UITableView> tableView_;
  Ref<LXReaderActivityIndicatorView> activityIndicator_;
  Ref<UIButton> replyButton_;
};
