#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

class UIActivityViewController;

// The sheet's own activities. Nothing real happens for them: choosing one
// is recorded and reported as completed.
inline constexpr const char* UIActivityTypeCopyToPasteboard = "UIActivityTypeCopyToPasteboard";
inline constexpr const char* UIActivityTypeMail = "UIActivityTypeMail";
inline constexpr const char* UIActivityTypeMessage = "UIActivityTypeMessage";
inline constexpr const char* UIActivityTypePrint = "UIActivityTypePrint";

// An activity of the app's own offered by the sheet. Subclasses name it,
// say which items it takes, and either hand over a controller that carries
// it out or perform it; either way it ends with activityDidFinish.
class UIActivity : public NSObject {
 public:
  virtual std::string activityType() const { return ""; }
  virtual std::string activityTitle() const { return ""; }
  virtual Ref<UIImage> activityImage() const { return nullptr; }
  virtual bool canPerformWithActivityItems(const std::vector<Ref<NSObject>>& /*items*/) const { return false; }
  virtual void prepareWithActivityItems(const std::vector<Ref<NSObject>>& /*items*/) {}
  // Presented by the sheet's presenter after the sheet goes; nullptr: performActivity is called.
  virtual Ref<UIViewController> activityViewController() { return nullptr; }
  // The default does nothing and ends unsuccessfully.
  virtual void performActivity() { activityDidFinish(false); }
  // Ends the activity; the sheet reports it to its completion, once.
  void activityDidFinish(bool completed);

  // For the sheet.
  void setFinishHandler(std::function<void(bool)> handler) { finished_ = std::move(handler); }

 private:
  std::function<void(bool)> finished_;
};

// The system's share sheet, a recording stand-in: it lists the activities
// that apply to the items (its own, less the excluded types, then the app's)
// as buttons above a Cancel button; a tap or a test's performActivityOfType
// chooses one. Shown as a popover on a tablet (set its source there).
class UIActivityViewController : public UIViewController {
 public:
  using Completion = std::function<void(const std::string& activityType, bool completed,
                                        const std::vector<Ref<NSObject>>& returnedItems, const Ref<NSError>& error)>;

  static Ref<UIActivityViewController> create(std::vector<Ref<NSObject>> items,
                                              std::vector<Ref<UIActivity>> applicationActivities);

  const std::vector<Ref<NSObject>>& activityItems() const { return items_; }
  const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
  void setExcludedActivityTypes(std::vector<std::string> types);
  void setCompletionWithItemsHandler(Completion completion) { completion_ = std::move(completion); }

  // The types offered, in the order shown.
  std::vector<std::string> availableActivityTypes() const;
  // Chooses an offered activity as a tap on it does; false when it is not
  // offered or one was chosen already.
  bool performActivityOfType(const std::string& type);
  // The user closed the sheet without choosing: reported as not completed, with no type.
  void cancel();
  // The types chosen so far on this sheet (at most one).
  const std::vector<std::string>& performedActivityTypes() const { return performed_; }

  void loadView() override;

 protected:
  // Fills a sheet made by a subclass's own factory.
  void initWithActivityItems(std::vector<Ref<NSObject>> items, std::vector<Ref<UIActivity>> applicationActivities);
  // Who presents an activity's own controller once the sheet is gone.
  virtual Ref<UIViewController> activityPresenter() { return presentingViewController(); }
  // An offered activity was chosen; the sheet goes next.
  virtual void activityWasChosen(const std::string& /*type*/) {}

 private:
  void report(const std::string& type, bool completed);
  bool offers(const UIActivity& activity) const;

  std::vector<Ref<NSObject>> items_;
  std::vector<Ref<UIActivity>> activities_;
  std::vector<std::string> excluded_;
  Completion completion_;
  std::vector<std::string> performed_;
  bool done_ = false;
};
