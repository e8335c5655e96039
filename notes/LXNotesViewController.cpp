/*
 * Shows the bookmarks, underlines or annotations of one works in a table, one tab at a time.
 * setParams takes the works id, tab and style and makes the note managers; type_ picks the texts
 * and cells of a tab, and lx_currentNoteManager supplies its rows. Appearing or changing tab
 * redraws the table and starts a reload if the manager has no sections to show. Finished loads,
 * further pages and deletions come back through noteManagerDidUpdate, which redraws from the
 * published sections.
 */
#include "notes/LXNotesViewController.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/LXAppContext.h"
#include "data/LXLocalShelfManager.h"
#include "notes/LXNoteSectionHeaderView.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UIScreen.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Shared by the light and dark headers, so registering again under it switches the kind.
constexpr const char* kNotesSectionHeaderIdentifier = "sectionHeader";
constexpr double kNotesControlFontSize = 13;
constexpr double kNotesEmptyLabelFontSize = 13;

// What differs between the tabs. The light and dark factories make the cells on screen, while
// meter makes the cell that heightForRowAtIndexPath measures with and isMeter tells whether the
// one at hand is of this kind.
struct NotesTab {
  const char* reuseIdentifier;
  Ref<LXBaseNoteCell> (*light)();
  Ref<LXBaseNoteCell> (*dark)();
  Ref<LXBaseNoteCell> (*meter)();
  bool (*isMeter)(const LXBaseNoteCell&);
  const char* title;
  const char* icon;
  const char* emptyKey;
  const char* galleryEmptyKey;  // nullptr: the same for a gallery
};

template <class Cell>
bool notesCellIs(const LXBaseNoteCell& cell) {
  // Compares the exact type: a subclass of Cell does not match, as it would with dynamic_cast.
  return typeid(cell) == typeid(Cell);
}

// Indexed by LXNotesType and by segment number, so the order of the rows must match both.
const NotesTab kNotesTabs[] = {
    {"bookmarkCell", &LXLightBookmarkCell::create, &LXDarkBookmarkCell::create, &LXBookmarkCell::create,
     &notesCellIs<LXBookmarkCell>, "Bookmarks", "ic_bookmarks_s", "There is no bookmarks", nullptr},
    {"underlineCell", &LXLightUnderlineCell::create, &LXDarkUnderlineCell::create, &LXUnderlineCell::create,
     &notesCellIs<LXUnderlineCell>, "Underlines", "ic_underline_s", "There is no underlines",
     "This book does not support underlines"},
    {"annotationCell", &LXLightAnnotationCell::create, &LXDarkAnnotationCell::create, &LXAnnotationCell::create,
     &notesCellIs<LXAnnotationCell>, "Annotations", "ic_annotation_s", "There is no annotations",
     "This book does not support annotations"},
};

// Any number but 1 and 2 becomes bookmarks, for instance -1 or 7, which keeps type_ a valid index
// into kNotesTabs.
LXNotesType notesTypeOf(int64_t number) {
  return number == 1 || number == 2 ? LXNotesType(number) : LXNotesTypeBookmarks;
}

Ref<UIColor> notesGray(double component) { return UIColor::colorWithRed(component, component, component, 1); }

}  // namespace

// Reads an unsigned number from a route value of several types: 42, 42.0 and "42" all give 42. A
// missing, negative, fractional or malformed value gives nullopt, so the caller chooses the
// default.
std::optional<uint64_t> lx_notesRouteUnsigned(const Value* value) {
  if (!value) return std::nullopt;
  if (value->isUInt()) return value->asUInt64();
  if (value->isInt()) {
    const int64_t number = value->asInt64();
    return number < 0 ? std::nullopt : std::optional<uint64_t>(uint64_t(number));
  }
  if (value->isDouble()) {
    // Written as !(number >= 0), the test refuses NaN along with the negatives. The range is
    // checked before the cast, because converting a double that does not fit is undefined.
    const double number = value->asDouble();
    // 2^64 and above do not fit; neither do fractions.
    if (!(number >= 0) || number >= 18446744073709551616.0 || std::floor(number) != number) return std::nullopt;
    return uint64_t(number);
  }
  const std::string* text = value->stringIf();
  if (!text || text->empty()) return std::nullopt;
  uint64_t number = 0;
  const char* end = text->data() + text->size();
  // The number must fill the whole text: "12a" stops early and " 7" fails at the space. A value
  // beyond 64 bits is reported as an error, not wrapped.
  auto [stop, error] = std::from_chars(text->data(), end, number);
  if (error != std::errc() || stop != end || (*text)[0] == '+' || (*text)[0] == '-') return std::nullopt;
  return number;
}

Ref<LXNotesViewController> LXNotesViewController::initWithNibName() {
  auto screen = std::make_shared<LXNotesViewController>();
  screen->setUp();
  return screen;
}

LXNotesViewController::LXNotesViewController() = default;
LXNotesViewController::~LXNotesViewController() = default;

void LXNotesViewController::setUp() {
  setLeftItem(LXBarViewControllerLeftItemPlainDismiss);
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
    setModalPresentationStyle(UIModalPresentationFormSheet);
    setContainsStatusBar(false);
  }
  // The remembered tab is the starting point; a "type" in setParams replaces it.
  type_ = _persistentType();
}

LXNotesType LXNotesViewController::_persistentType() {
  const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(kPersistentTypeKey);
  // Nothing stored, or something that is not an integer, means bookmarks.
  if (!stored.isInt() && !stored.isUInt()) return LXNotesTypeBookmarks;
  return stored.isUInt() ? notesTypeOf(stored.asUInt64() > 2 ? 0 : int64_t(stored.asUInt64()))
                         : notesTypeOf(stored.asInt64());
}

// Called when the user changes tab; a tab chosen by a route's "type" is not stored.
void LXNotesViewController::_setPersistentType(LXNotesType type) {
  NSUserDefaults::standardUserDefaults()->setInteger(int64_t(type), kPersistentTypeKey);
}

// Null params become an empty Value, which is no dictionary, so the overload below falls back to
// its defaults.
void LXNotesViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  setParams(params ? params->dictionaryByRemovingMultipleValues() : Value());
}

void LXNotesViewController::setParams(const Value& params) {
  auto find = [&](const char* key) { return params.isDictionary() ? params.find(key) : nullptr; };
  worksID_ = lx_notesRouteUnsigned(find("worksID")).value_or(0);
  // An absent "type" keeps the remembered tab, but a present one that cannot be used selects
  // bookmarks: "2" gives annotations, "9" or "x" gives bookmarks.
  if (const Value* type = find("type")) {
    std::optional<uint64_t> number = lx_notesRouteUnsigned(type);
    type_ = notesTypeOf(number && *number <= 2 ? int64_t(*number) : 0);
  }
  // The value 1 selects the dark style; anything else, or nothing, the light one.
  std::optional<uint64_t> style = lx_notesRouteUnsigned(find("style"));
  set_lx_style(*this, style && *style == 1 ? 1 : 0);
  // A new call replaces all three managers, and with them the sections they had published. The two
  // annotation managers differ in their second argument.
  managers_ = {LXBookmarkNoteManager::initWithWorksID(worksID_), LXAnnotationNoteManager::initWithWorksID(worksID_, 0),
               LXAnnotationNoteManager::initWithWorksID(worksID_, 1)};
  // Weak, because the screen owns the managers and a strong reference back would keep both alive.
  Weak<LXNoteManagerDelegate> delegate = std::static_pointer_cast<LXNoteManagerDelegate>(
      selfAs<LXNotesViewController>());
  for (const Ref<LXNoteManager>& manager : managers_) manager->setDelegate(delegate);
}

// Adapts a handler that wants the annotation's UUID as a Value, with an empty Value when there is
// no annotation.
void LXNotesViewController::setDidSelectExternalLocation(ExternalLocationHandler handler) {
  if (!handler) {
    // Wrapping an empty handler would give a non-empty one, which would pass the test in
    // didSelectRowAtIndexPath and then fail when called.
    didSelectExternalLocation_ = nullptr;
    return;
  }
  didSelectExternalLocation_ = [handler](const LXReaderExternalLocation& location, const Ref<LXAnnotation>& annotation) {
    handler(location, annotation ? Value(annotation->UUID()) : Value());
  };
}

UIStatusBarStyle LXNotesViewController::preferredStatusBarStyle() const {
  return lx_style(*this) == 1 ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXNotesViewController::loadView() {
  LXBarViewController::loadView();
  // The bar is laid out first so that the heights read below are settled.
  bar()->layoutIfNeeded();
  tableView_ = UITableView::create(contentView()->bounds(), UITableViewStylePlain);
  // The table fills the content view and runs beneath the bar, so its content is inset by the
  // bar's height. With a bar of 44 and a status bar of 20, top is 64 and the offset of -64 puts
  // the first row just under the bar.
  const double top = barHeight() + bar()->statusBarHeight();
  tableView_->setContentInset({top, 0, 0, 0});
  tableView_->setScrollIndicatorInsets({top, 0, 0, 0});
  tableView_->setContentOffset({0, -top});
  Ref<LXNotesViewController> self = selfAs<LXNotesViewController>();
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  tableView_->setAlwaysBounceVertical(true);
  tableView_->setSectionFooterHeight(kSectionFooterHeight);
  tableView_->setTableFooterView(UIView::create(CGRectZero));

  emptyLabel_ = LXLabel::create();
  emptyLabel_->setFont(zk_systemFontOfSize(kNotesEmptyLabelFontSize));
  emptyLabel_->setHidden(true);
  // As a subview of the table the label scrolls with the content, which is why layoutEmptyLabel
  // works in content coordinates.
  tableView_->addSubview(emptyLabel_);

  // The width stays 0 until viewDidLayoutSubviews knows how much room the left item leaves.
  tabBar_ = LXSegmentedControl::create({{0, 0}, {0, kTabBarHeight}});
  tabBar_->setNumberOfSegments(3);
  tabBar_->setSelectedSegmentIndex(int64_t(type_));
  tabBar_->setIconMode(1);
  tabBar_->setIconInsets({0, 0, 0, 3});
  for (uint64_t i = 0; i < 3; ++i) {
    tabBar_->setTitle(lx_localizedString(kNotesTabs[i].title), UIControlStateNormal, i);
    Ref<UIImage> icon = UIImage::imageNamed(kNotesTabs[i].icon);
    // A template image takes the segment's tint, so the icon follows the colours set in
    // updateAppearance.
    if (icon) icon = icon->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    tabBar_->setIcon(icon, UIControlStateNormal, i);
  }
  // The handlers below are held by the screen's own views, so they capture it weakly to avoid a
  // cycle.
  Weak<LXNotesViewController> weak = weakSelfAs<LXNotesViewController>();
  tabBar_->addTarget(self, "lx_tabChanged", UIControlEventValueChanged, [weak](UIResponder&, NSObject*, UIEvent*) {
    if (auto screen = weak.lock()) screen->lx_tabChanged();
  });

  // Must come before the table asks for rows, since dequeuing relies on these registrations.
  registerReusableViews();
  contentView()->addSubview(tableView_);
  bar()->addSubview(tabBar_);
  addInfiniteScrollingWithActionHandler(*tableView_, [weak] {
    if (auto screen = weak.lock()) screen->lx_loadMoreForTableView();
  });
}

void LXNotesViewController::viewDidLayoutSubviews() {
  LXBarViewController::viewDidLayoutSubviews();
  // A layout pass can have nothing to place until loadView has made the table and the tab bar.
  if (!tableView_) return;
  const CGRect B = bar()->bounds();
  const Ref<UIView>& left = leftItemView();
  // Without a left item an empty rectangle at the bar's left edge stands in, and the tabs get the
  // full width.
  const CGRect L = left ? left->frame() : CGRect{{CGRectGetMinX(B), 0}, {0, B.size.height}};
  const double y = CGRectGetMinY(L) + std::round((L.size.height - kTabBarHeight) / 2);
  // Leaves as much room on the right as the left item takes on the left, so the tabs stay centred.
  // With a bar 320 wide and an item from 0 to 50, the width is 270 - 50 = 220, from 50 to 270. A
  // bar too narrow for that is caught by the max below.
  const double width = (CGRectGetMaxX(B) - CGRectGetMaxX(L)) - (CGRectGetMaxX(L) - CGRectGetMinX(B));
  tabBar_->setFrame({{CGRectGetMaxX(L), y}, {std::max(0.0, width), kTabBarHeight}});
  tableView_->setFrame(contentView()->bounds());
  layoutEmptyLabel();
}

void LXNotesViewController::layoutEmptyLabel() {
  // Centred in the table's visible part, below the bar.
  const CGSize table = tableView_->bounds().size;
  const CGSize fit = emptyLabel_->sizeThatFits(table);
  // Content coordinates start top points below the table's edge while it rests at its upper end. A
  // table 568 high, a label 16 high and a top of 64 give y = 276 - 64 = 212.
  const double top = tableView_->contentInset().top;
  emptyLabel_->setFrame({{std::round((table.width - fit.width) / 2), std::round((table.height - fit.height) / 2 - top)},
                         fit});
}

void LXNotesViewController::updateAppearance() {
  LXBarViewController::updateAppearance();
  bar()->setShowsBottomLine(true);
  // The views below are made in loadView; before that there is only the bar to style.
  if (!tabBar_) return;
  tabBar_->setTitleFont(zk_systemFontOfSize(kNotesControlFontSize));
  const bool dark = lx_style(*this) == 1;
  Ref<UIColor> background = dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor();
  contentView()->setBackgroundColor(background);
  tableView_->setBackgroundColor(background);
  tabBar_->setBorderColor(dark ? notesGray(34 / 255.0) : zk_lightGrayColor());
  tabBar_->setSeparatorColor(dark ? zk_darkBackgroundColor() : zk_lightGrayColor());
  tabBar_->setSegmentBackgroundColor(dark ? UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1)
                                          : zk_whiteColor());
  tabBar_->setSegmentTintColor(zk_blueColor());
  tabBar_->setHighlightedSegmentBackgroundColor(zk_blueColor());
  tabBar_->setHighlightedSegmentTintColor(zk_whiteColor());
  // 4.5:1 on the dark background.
  emptyLabel_->setTextColor(dark ? notesGray(149 / 255.0) : zk_grayColor());
  // Rows and headers dequeued from now on have to match the style just applied.
  registerReusableViews();
}

// Runs from loadView and again on each updateAppearance. Registering under the same identifiers
// replaces the earlier factories, so cellForRowAtIndexPath need not know the style.
void LXNotesViewController::registerReusableViews() {
  const bool dark = lx_style(*this) == 1;
  for (const NotesTab& tab : kNotesTabs) {
    // The factory pointer is copied into the block, which outlives this loop.
    auto make = dark ? tab.dark : tab.light;
    tableView_->registerClass([make]() -> Ref<UITableViewCell> { return make(); }, tab.reuseIdentifier);
  }
  if (dark)
    tableView_->registerHeaderFooterClass(
        [] { return LXNoteSectionDarkHeaderView::create(kNotesSectionHeaderIdentifier); },
        kNotesSectionHeaderIdentifier);
  else
    tableView_->registerHeaderFooterClass(
        [] { return LXNoteSectionLightHeaderView::create(kNotesSectionHeaderIdentifier); },
        kNotesSectionHeaderIdentifier);
}

void LXNotesViewController::viewWillAppear(bool animated) {
  LXBarViewController::viewWillAppear(animated);
  // Runs at each appearance: sections already published show at once, and a manager without any is
  // asked to load.
  lx_reloadTableView();
}

// Call this before reloadData: numberOfSectionsInTableView reads the loader's state to decide on
// the empty label, so the loader has to be stopped by then.
void LXNotesViewController::showLoadState(const LXNoteManager& manager) {
  UIInfiniteScrollingView* loader = infiniteScrollingView(*tableView_);
  if (loader) loader->stopAnimating();
  setShowsInfiniteScrolling(*tableView_, manager.hasMore());
}

void LXNotesViewController::lx_reloadTableView() {
  if (!tableView_) return;
  const NotesTab& tab = kNotesTabs[type_];
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  const char* key = tab.emptyKey;
  // A gallery has its own text on the tabs that name one, saying that the book does not support
  // such notes.
  if (tab.galleryEmptyKey && manager)
    if (Ref<LXWorks> works = manager->works(); works && works->isGallery()) key = tab.galleryEmptyKey;
  emptyLabel_->setText(lx_localizedString(key));
  // The new text may have another size, so the label is placed again.
  layoutEmptyLabel();
  tableView_->setTableFooterView(nullptr);
  // Comes before the manager check, so that rows of the previous tab go away even when there is no
  // manager.
  tableView_->reloadData();
  if (!manager) return;
  std::shared_ptr<const LXNoteManager::Sections> sections = manager->sections();
  // Covers both nothing published yet and a published empty list, so a works without notes is read
  // again each time its tab is shown.
  if (!sections || sections->empty()) {
    setShowsInfiniteScrolling(*tableView_, true);
    // The loader has to be running before the next reloadData. The table then counts no sections
    // while the loader is not stopped, and the empty label stays hidden until the load has ended.
    if (UIInfiniteScrollingView* loader = infiniteScrollingView(*tableView_)) loader->startAnimating();
    tableView_->reloadData();
    manager->reload();
    return;
  }
  showLoadState(*manager);
  tableView_->reloadData();
}

void LXNotesViewController::lx_loadMoreForTableView() {
  // The loader keeps running here; showLoadState stops it when the manager publishes the page.
  if (Ref<LXNoteManager> manager = lx_currentNoteManager()) manager->loadMore();
}

void LXNotesViewController::lx_tabChanged() {
  // type_ must change before the reload, which takes the tab's texts, cells and manager from the
  // current state.
  type_ = notesTypeOf(tabBar_->selectedSegmentIndex());
  _setPersistentType(type_);
  lx_reloadTableView();
}

void LXNotesViewController::noteManagerDidUpdate(LXNoteManager& manager) {
  // A load can finish after the user has left its tab. Its result stays published in its own
  // manager, and lx_reloadTableView shows it when that tab is opened again.
  if (&manager != lx_currentNoteManager().get() || !tableView_) return;
  showLoadState(manager);
  tableView_->reloadData();
}

// Also settles the empty label as a side effect: it shows when there are no sections and the
// loader has stopped. No sections with a running loader means the answer is still to come.
int64_t LXNotesViewController::numberOfSectionsInTableView(UITableView&) {
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  std::shared_ptr<const LXNoteManager::Sections> sections = manager ? manager->sections() : nullptr;
  const int64_t count = sections ? int64_t(sections->size()) : 0;
  UIInfiniteScrollingView* loader = tableView_ ? infiniteScrollingView(*tableView_) : nullptr;
  const bool stopped = !loader || loader->state() == UIInfiniteScrollingStateStopped;
  if (emptyLabel_) emptyLabel_->setHidden(!(count == 0 && stopped));
  return count;
}

int64_t LXNotesViewController::numberOfRowsInSection(UITableView&, int64_t section) {
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  // The shared pointer keeps this array alive for the whole call, even if a newer one is
  // published. A section beyond it has no rows.
  std::shared_ptr<const LXNoteManager::Sections> sections = manager ? manager->sections() : nullptr;
  if (!sections || section < 0 || uint64_t(section) >= sections->size()) return 0;
  return int64_t((*sections)[size_t(section)]->items().size());
}

Ref<UITableViewCell> LXNotesViewController::cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(kNotesTabs[type_].reuseIdentifier, indexPath);
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  if (auto note = std::dynamic_pointer_cast<LXBaseNoteCell>(cell))
    note->setItem(manager ? manager->itemAt(indexPath.section, indexPath.row()) : nullptr);
  return cell;
}

Ref<UIView> LXNotesViewController::viewForHeaderInSection(UITableView& tableView, int64_t section) {
  Ref<UITableViewHeaderFooterView> view = tableView.dequeueReusableHeaderFooterViewWithIdentifier(
      kNotesSectionHeaderIdentifier);
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  std::shared_ptr<const LXNoteManager::Sections> sections = manager ? manager->sections() : nullptr;
  auto header = std::dynamic_pointer_cast<LXNoteSectionHeaderView>(view);
  // The view is returned even when the section is out of range; it is then just not configured.
  if (header && sections && section >= 0 && uint64_t(section) < sections->size())
    header->configureWithSection(*(*sections)[size_t(section)]);
  return view;
}

Ref<UIView> LXNotesViewController::viewForFooterInSection(UITableView&, int64_t) { return nullptr; }
double LXNotesViewController::heightForHeaderInSection(UITableView&, int64_t) { return kSectionHeaderHeight; }
double LXNotesViewController::heightForFooterInSection(UITableView&, int64_t) { return kSectionFooterHeight; }

double LXNotesViewController::heightForRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
  const NotesTab& tab = kNotesTabs[type_];
  // One cell, never put in the table, measures the rows of a tab and is kept until another kind is
  // needed.
  if (!meterCell_ || !tab.isMeter(*meterCell_)) {
    meterCell_ = tab.meter();
    // The kind's own defaults, as its appearance proxy holds them.
    UIAppearanceRules::applyTo(*meterCell_);
  }
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  Ref<LXNoteItem> item = manager ? manager->itemAt(indexPath.section, indexPath.row()) : nullptr;
  // A row without an item takes no space.
  if (!item) return 0;
  // At the screen's width, also in a tablet's narrower form sheet.
  const double width = UIScreen::mainScreen()->bounds().size.width;
  // The height is left unbounded and the item is passed in, so measuring does not first have to
  // set it on the cell.
  return meterCell_->sizeThatFits({width, std::numeric_limits<double>::max()}, *item).height;
}

UITableViewCellEditingStyle LXNotesViewController::editingStyleForRowAtIndexPath(UITableView&, NSIndexPath) {
  return UITableViewCellEditingStyleDelete;
}

std::string LXNotesViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView&, NSIndexPath) {
  return lx_localizedString("Delete");
}

std::vector<Ref<UITableViewRowAction>> LXNotesViewController::editActionsForRowAtIndexPath(UITableView&,
                                                                                           NSIndexPath) {
  Weak<LXNotesViewController> weak = weakSelfAs<LXNotesViewController>();
  Ref<UITableViewRowAction> remove = UITableViewRowAction::rowActionWithStyle(
      UITableViewRowActionStyleDefault, lx_localizedString("Delete"), [weak](UITableViewRowAction&, NSIndexPath at) {
        if (auto screen = weak.lock()) screen->_deleteItemAtIndexPath(at);
      });
  remove->setBackgroundColor(zk_redColor());
  return {remove};
}

void LXNotesViewController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style, NSIndexPath indexPath) {
  // The same path as the row action, so both ways of deleting behave alike.
  if (style == UITableViewCellEditingStyleDelete) _deleteItemAtIndexPath(indexPath);
}

void LXNotesViewController::_deleteItemAtIndexPath(NSIndexPath indexPath) {
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  // The item is looked up at the moment of deletion, in the sections published by then. The row is
  // not removed here: the manager deletes the note and reloads, and its next publish redraws the
  // table.
  Ref<LXNoteItem> item = manager ? manager->itemAt(indexPath.section, indexPath.row()) : nullptr;
  if (!item) return;
  manager->deleteNoteWithUUID(item->UUID());
}

// Turns the tapped note into a reader location and passes it to the handler. The tap does nothing
// without a handler, with the works off the shelf, or when the note or its chapter is not found.
void LXNotesViewController::didSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
  if (!didSelectExternalLocation_) return;
  Ref<LXLocalShelfManager> shelf = LXAppContext::sharedContext()->shelfManager();
  auto works = std::dynamic_pointer_cast<LXWorksContext>(shelf ? shelf->worksContextWithWorksID(worksID_) : nullptr);
  if (!works) return;
  Ref<LXNoteManager> manager = lx_currentNoteManager();
  Ref<LXNoteItem> item = manager ? manager->itemAt(indexPath.section, indexPath.row()) : nullptr;
  if (!item || !item->localNote()) return;
  const int64_t chapter = works->indexWithPackageID(item->packageID());
  // Must be tested before the cast below, which would turn -1 into a huge chapter index.
  if (chapter < 0) return;
  LXReaderExternalLocation location{uint64_t(chapter), 0, 0, 0, 0};
  Ref<LXAnnotation> annotation = std::dynamic_pointer_cast<LXAnnotation>(item->localNote());
  // An annotation covers a range and fills both ends; a bookmark is a single point and uses it for
  // both.
  if (annotation) {
    location.blockID = uint64_t(annotation->paragraphIDOfStartPoint());
    location.relativeCharacterIndex = uint64_t(annotation->paragraphOffsetOfStartPoint());
    location.blockID2 = uint64_t(annotation->paragraphIDOfEndPoint());
    location.relativeCharacterIndex2 = uint64_t(annotation->paragraphOffsetOfEndPoint());
  } else if (auto bookmark = std::dynamic_pointer_cast<LXBookmark>(item->localNote())) {
    location.blockID = location.blockID2 = uint64_t(bookmark->paragraphID());
    location.relativeCharacterIndex = location.relativeCharacterIndex2 = uint64_t(bookmark->paragraphOffset());
  } else {
    return;
  }
  // A location with any field at NSNotFound skips the conversion and reaches the handler as it is.
  bool convertible = true;
  for (uint64_t field : {location.chapterIndex, location.blockID, location.relativeCharacterIndex, location.blockID2,
                         location.relativeCharacterIndex2})
    if (field == NSNotFound) convertible = false;
  if (convertible) location = works->readerCompatibleLocationWithExternalLocation(location);
  // Underlines are LXAnnotation objects too, but the annotation is handed over on the annotations
  // tab alone; elsewhere the handler gets nullptr.
  didSelectExternalLocation_(location, type_ == LXNotesTypeAnnotations ? annotation : nullptr);
}
