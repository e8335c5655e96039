#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/LXRouter.h"
#include "data/LXAnnotation.h"
#include "notes/LXAnnotationNoteManager.h"
#include "notes/LXBaseNoteCell.h"
#include "notes/LXBookmarkNoteManager.h"
#include "platform/uikit/UITableView.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controls/LXSegmentedControl.h"
#include "ui/widgets/LXLabel.h"

enum LXNotesType : uint64_t {
  LXNotesTypeBookmarks = 0,
  LXNotesTypeUnderlines = 1,
  LXNotesTypeAnnotations = 2,
};

// The notes of one book, a kind at a time: bookmarks, underlines or
// annotations, picked in the bar's three segments, each a table grouped by
// chapter heading and loaded a page at a time. A swipe deletes a note; a tap
// hands its reading location to whoever opened the screen.
class LXNotesViewController : public LXBarViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public LXNoteManagerDelegate,
                              public LXRouteParametersReceiver,
                              public LXNotesScreen {
 public:
  static constexpr const char* kClassName = "LXNotesViewController";
  static constexpr const char* kPersistentTypeKey = "LXNotesViewControllerPersistentType";
  static constexpr double kTabBarHeight = 30;
  static constexpr double kSectionHeaderHeight = 45;
  static constexpr double kSectionFooterHeight = 20;
  // The picked note's location (a point for a bookmark) and, on the annotations tab, the annotation.
  using Selection = std::function<void(const LXReaderExternalLocation& location, const Ref<LXAnnotation>& annotation)>;

  // As the router makes it: the stored tab, the dismiss button, a form sheet on a tablet.
  static Ref<LXNotesViewController> initWithNibName();
  LXNotesViewController();
  ~LXNotesViewController() override;

  // "worksID" (a whole unsigned number, else 0), "type" (when present) and "style".
  void setParams(const Value& params);
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

  uint64_t worksID() const override { return worksID_; }
  LXNotesType type() const { return type_; }
  const Selection& didSelectExternalLocation() const { return didSelectExternalLocation_; }
  void setDidSelectExternalLocation(Selection selection) { didSelectExternalLocation_ = std::move(selection); }
  // The opener's form: the annotation as its UUID, null for none.
  void setDidSelectExternalLocation(ExternalLocationHandler handler) override;

  // The stored tab: 1 or 2 as stored, anything else 0.
  static LXNotesType _persistentType();
  static void _setPersistentType(LXNotesType type);

  // nullptr until the screen is built.
  const Ref<UITableView>& tableView() const { return tableView_; }
  const Ref<LXSegmentedControl>& tabBar() const { return tabBar_; }
  const Ref<LXLabel>& emptyLabel() const { return emptyLabel_; }
  // The manager of a kind; nullptr before setParams.
  Ref<LXNoteManager> managerOfType(LXNotesType type) const { return managers_[type]; }
  Ref<LXNoteManager> lx_currentNoteManager() const { return managers_[type_]; }

  void lx_tabChanged();
  void lx_reloadTableView();
  void lx_loadMoreForTableView();

  UIStatusBarStyle preferredStatusBarStyle() const override;
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void updateAppearance() override;

  void noteManagerDidUpdate(LXNoteManager& manager) override;

  int64_t numberOfSectionsInTableView(UITableView& tableView) override;
  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double heightForHeaderInSection(UITableView& tableView, int64_t section) override;
  double heightForFooterInSection(UITableView& tableView, int64_t section) override;
  Ref<UIView> viewForHeaderInSection(UITableView& tableView, int64_t section) override;
  Ref<UIView> viewForFooterInSection(UITableView& tableView, int64_t section) override;
  UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::string titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  std::vector<Ref<UITableViewRowAction>> editActionsForRowAtIndexPath(UITableView& tableView,
                                                                      NSIndexPath indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

  std::string className() const override { return kClassName; }

 private:
  void setUp();
  void _deleteItemAtIndexPath(NSIndexPath indexPath);
  void registerReusableViews();
  void layoutEmptyLabel();
  // Shows the infinite-scrolling view stopped, by the manager's hasMore.
  void showLoadState(const LXNoteManager& manager);

  Ref<LXSegmentedControl> tabBar_;
  Ref<UITableView> tableView_;
  Ref<LXLabel> emptyLabel_;
  LXNotesType type_ = LXNotesTypeBookmarks;
  std::array<Ref<LXNoteManager>, 3> managers_;
  Ref<LXBaseNoteCell> meterCell_;
  uint64_t worksID_ = 0;
  Selection didSelectExternalLocation_;
};

// A route value as a whole unsigned number: a string of digits only or a
// non-negative integral number within range; nullopt otherwise.
std::optional<uint64_t> lx_notesRouteUnsigned(const Value* value);
