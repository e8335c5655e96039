// The notes screen's and the annotation sheet's demos of `qor ui-render`.
#include "tools/qor/NotesDemo.h"

#include <atomic>
#include <functional>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "app/LXUser.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXLocalUserRuntime.h"
#include "net/kit/ZKNetworkReachability.h"
#include "notes/LXNotesViewController.h"
#include "notes/LXWriteAnnotationViewController.h"
#include "notes/review/LXReviewWriteCommentViewController.h"
#include "notes/review/LXWriteReviewViewController.h"
#include "platform/uikit/UIKeyboard.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/share/ZKActivity.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/sqlite/DBDatabase.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "tools/qor/ReaderBook.h"
#include "ui/ZKKitInstall.h"

namespace {

// One ID ties together the book's directory, its shelf item, the note managers and the screens'
// parameters.
constexpr uint64_t kNotesDemoWorks = 1;
// The sample book's paragraphs: the harbour picture and text of chapters 1-3.
constexpr int64_t kHarbourPicture = 113, kHarbourText = 111, kLedgerText = 112, kGardenText = 201,
                  kCatchText = 301;

// Holds what the returned window depends on. The clock is created with the state, so manual time
// is in force from the first setup step until the state is released.
struct NotesDemoState {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>(1'450'000'000.0);
  Ref<LXNotesViewController> screen;
  Ref<UIViewController> sheet;
  Ref<LXLocalWorksContext> worksContext;
};

// Moves the manual clock on in small steps, so that timers and animations pass through their
// intermediate stages instead of jumping to the end.
void settleNotesDemo(NotesDemoState& demo, double seconds) {
  // The small threshold absorbs rounding left by repeated subtraction, which could otherwise add a
  // step of almost nothing. The last step is cut to fit: 0.12 runs as 0.05, 0.05 and 0.02.
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    // Several turns per step let work that was queued by other work finish before time moves
    // again.
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
}

// The demo's notes replace whatever an earlier run left in this home.
void writeDemoNotes(LXLocalWorksContext& works) {
  Ref<LXLocalBookmarkManager> bookmarks = LXLocalBookmarkManager::managerWithWorksID(kNotesDemoWorks);
  Ref<LXLocalAnnotationManager> annotations = LXLocalAnnotationManager::managerWithWorksID(kNotesDemoWorks);
  Ref<LXLocalWorksContext> source = works.selfAs<LXLocalWorksContext>();
  // Both managers get the works context as data source before any row is read or created through
  // them.
  bookmarks->addDataSource(source);
  annotations->addDataSource(source);
  std::vector<std::string> old;
  // UUIDs are collected first and deleted in one call, so the rows are not changed while they are
  // being listed.
  for (const auto& row : bookmarks->bookmarksWithOffset(0, 1000)) old.push_back(row->UUID());
  bookmarks->deleteBookmarkWithUUIDs(old, false);
  for (int64_t type : {0, 1}) {
    // The list is shared by all three deletions; clearing it keeps bookmark UUIDs, or those of the
    // previous type, out of the next one.
    old.clear();
    for (const auto& row : annotations->annotationsWithType(type, 0, 1000)) old.push_back(row->UUID());
    annotations->deleteAnnotationWithUUIDSet(old, true);
  }
  // Dated a day apart, from 30 December 2015 at noon (UTC), so that pictures do not change with the day.
  std::vector<Ref<LXNoteRow>> made = {
      bookmarks->createBookmarkWithPackageID(1001, kHarbourPicture, 0),
      bookmarks->createBookmarkWithPackageID(1002, kGardenText, 0),
      annotations->createUnderlineWithPackageID(1001, kLedgerText, 0, kLedgerText, 33),
      annotations->createNoteWithPackageID(1001, kHarbourText, 0, kHarbourText, 29,
                                           "The day starts before the town does.", 1),
      annotations->createNoteWithPackageID(1003, kCatchText, 0, kCatchText, 20, "Count again tomorrow.", 0)};
  double day = 0;
  for (const Ref<LXNoteRow>& row : made) {
    // A row that could not be created is skipped and uses up no day, because the counter moves
    // only with a row that is dated.
    if (!row) continue;
    // With all five rows made, the last is dated four days after the first: 1451476800 + 345600 is
    // noon on 3 January 2016. The date has to be set before the save that stores it.
    row->setUpdateTime(Date(1451476800 + 86400 * day++));
    DBDatabase::shared().save(row);
  }
}

// Signs the demo's reader in offline and puts the sample book with the demo's
// notes on the shelf; false with `error`.
bool setUpNotesDemoBook(NotesDemoState& demo, std::string& error) {
  ZKKitInstall();
  // Both registrations come before the session is granted and before the shelf is asked for
  // anything; keep them ahead of those steps.
  LXLocalUserRuntime::registerWithAppContext();
  LXWorksContext::registerWithShelf();
  // Offline: nothing starts downloading, and what the user model asks goes nowhere.
  ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(0x4);
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, "http://127.0.0.1:1"));
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  // The register response is built in place, so a session is granted without any server having to
  // answer.
  session->grantAuthorizationWithHVKRegisterResponse(
      Value::dictionary({{"halvik_user_id", uint64_t(1)}, {"access_token", "demo"}, {"refresh_token", "demo"}}));
  // Giving the session back to the context is what signs the user in; the time that follows lets
  // the user's objects, the shelf among them, come into being.
  context->setApiSession(session);
  settleNotesDemo(demo, 0.5);
  Ref<LXLocalShelfManager> shelf = context->shelfManager();
  std::optional<std::string> directory = context->fileManager()->router()->pathForWorksID(kNotesDemoWorks);
  // Either one missing means that the sign-in did not take effect, so there is nowhere to put the
  // book.
  if (!shelf || !directory) {
    error = "no signed-in user's shelf";
    return false;
  }
  // The installer reports by text: an empty string is success, and anything else is left in the
  // caller's error as it stands.
  if (error = installBook(sampleBookPath(), *directory); !error.empty()) return false;
  Ref<LXLocalShelfItem> item = shelf->addItemWithPublicationID(kNotesDemoWorks);
  if (!item) {
    error = "the book is not on the shelf";
    return false;
  }
  // The files are already in place, so the item is marked as downloaded and then written back,
  // before a works context is requested for it.
  item->setState(LXLocalShelfItemStateDownloaded);
  shelf->updateItem(item);
  demo.worksContext = shelf->worksContextWithWorksID(kNotesDemoWorks);
  if (!demo.worksContext) {
    error = "the book has no works context";
    return false;
  }
  // Comes last because the bookmarks and annotations draw on the works context obtained just
  // above.
  writeDemoNotes(*demo.worksContext);
  return true;
}

}  // namespace

Ref<UIWindow> notesScreenDemo(int tab, bool dark, std::shared_ptr<void>& keepAlive, std::string& error) {
  // The number is later passed on as the screen's type and cast to LXNotesType, so out-of-range
  // values are turned away before any setup is done.
  if (tab < 0 || tab > 2) {
    error = "--tab takes 0, 1 or 2";
    return nullptr;
  }
  auto demo = std::make_shared<NotesDemoState>();
  if (!setUpNotesDemoBook(*demo, error)) return nullptr;

  demo->screen = LXNotesViewController::initWithNibName();
  // The parameters are set before the screen goes into a window, as that is when its view loads
  // and would read them.
  demo->screen->setParams(Value::dictionary(
      {{"worksID", Value(kNotesDemoWorks)}, {"type", Value(int64_t(tab))}, {"style", Value(int64_t(dark ? 1 : 0))}}));
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->screen);
  window->makeKeyAndVisible();
  // This must be the manager of the tab being shown, since its list is the one the wait below
  // watches.
  Ref<LXNoteManager> manager = demo->screen->managerOfType(LXNotesType(tab));
  // A null pointer means the load has not finished; an empty list of sections would still count as
  // loaded.
  if (!pumpMainUntil([&] { return manager->sections() != nullptr; }, 120)) {
    error = "the notes did not load";
    return nullptr;
  }
  // The bookmark's picture loads off the main thread.
  settleNotesDemo(*demo, 1.0);
  // Only visible note cells whose item names an image can hold this up, and the cells are looked
  // up afresh on each check. The result is ignored: after the time limit the screen is returned
  // even if a picture has not arrived.
  pumpMainUntil([&] {
    for (const auto& cell : demo->screen->tableView()->visibleCells())
      if (auto note = std::dynamic_pointer_cast<LXBaseNoteCell>(cell))
        if (note->item() && !note->item()->imageKey().empty() && !note->noteImageView()->image()) return false;
    return true;
  }, 30);
  settleNotesDemo(*demo, 0.5);
  window->layoutIfNeeded();
  // Assigned only on success; on the earlier error returns the state, with its manual clock, is
  // released.
  keepAlive = demo;
  return window;
}

// Presents one of the sheets over a plain screen. The share sheet and the two annotation modes are
// different classes, so they meet again as a plain UIViewController for the presentation and are
// told apart afterwards by casts.
Ref<UIWindow> annotationSheetDemo(const std::string& mode, bool keyboard, bool dark, std::shared_ptr<void>& keepAlive,
                                  std::string& error) {
  if (mode != "compose" && mode != "edit" && mode != "share") {
    error = "--mode takes compose, edit or share";
    return nullptr;
  }
  auto demo = std::make_shared<NotesDemoState>();
  if (!setUpNotesDemoBook(*demo, error)) return nullptr;
  // The annotated passage: the start of the first chapter's harbour paragraph.
  Ref<LXWorksContext> works = std::dynamic_pointer_cast<LXWorksContext>(demo->worksContext);
  // The reader has its chapters laid out when it asks for a sheet.
  if (Ref<LXExtendedReaderContext> reader = works->readerContext()) {
    // The flag is shared with the completion, which may still run after the wait has given up and
    // this block has ended. It is atomic in case the completion runs on another thread.
    auto built = std::make_shared<std::atomic<bool>>(false);
    reader->buildChapterNumberOfPagesCacheWithCompletion([built] { built->store(true); });
    pumpMainUntil([&] { return built->load(); }, 60);
  }
  // A negative index, as for a package that is not found, becomes chapter 0; cast directly to
  // unsigned it would turn into a huge number.
  const auto chapter = static_cast<uint64_t>(std::max<int64_t>(0, works->indexWithPackageID(1001)));
  // Start and end name the same paragraph, with offsets 0 and 120, so the passage stays within one
  // paragraph.
  const LXReaderExternalLocation passage =
      works->readerCompatibleLocationWithExternalLocation({chapter, kHarbourText, 0, kHarbourText, 120});
  // Offline the reader's account never loads: the demo shows it as signed in.
  if (Ref<LXUser> user = LXAppContext::sharedContext()->user()) user->setType(LXUser::kTypeAccount);
  Ref<UIViewController> sheet;
  Ref<UITextView> text;
  if (mode == "share") {
    auto share = std::make_shared<_LXNotesShareAnnotationViewController>();
    share->initWithActivity(std::make_shared<ZKPostToHalvikActivity>(), works, passage);
    share->setThemeStyleType(dark ? 1 : 0);
    share->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
    sheet = share;
  } else {
    Ref<LXWriteAnnotationViewController> write =
        mode == "compose" ? LXWriteAnnotationViewController::composingAnnotationViewController(works, passage)
                          : LXWriteAnnotationViewController::editingAnnotationViewController(
                                works, passage, "The day starts before the town does.");
    write->setThemeStyleType(dark ? 1 : 0);
    sheet = write;
  }
  auto root = std::make_shared<UIViewController>();
  root->view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // Lets the root screen appear fully before it is asked to present something.
  settleNotesDemo(*demo, 0.1);
  // Presented with animation, so the second that follows on the manual clock is needed to bring
  // the sheet to its resting place.
  root->presentViewController(sheet, true);
  settleNotesDemo(*demo, 1.0);
  // The casts find out which sheet was made and where its text view is. If neither matched, the
  // text would stay null and the focus steps would be skipped.
  auto* write = dynamic_cast<LXWriteAnnotationViewController*>(sheet.get());
  if (auto* share = dynamic_cast<LXShareComposeSheet*>(sheet.get())) text = share->textView();
  if (write) text = write->textView();
  // Focus is set after the presentation, so the requested keyboard state wins over whatever the
  // sheet chose while appearing.
  if (!keyboard && text) text->resignFirstResponder();
  if (keyboard && text) text->becomeFirstResponder();
  settleNotesDemo(*demo, 1.0);
  if (keyboard) {
    // Where the keyboard would be.
    Ref<UIView> keys = UIView::create(UIKeyboard::frame());
    keys->setBackgroundColor(dark ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1)
                                  : UIColor::colorWithRed(208 / 255.0, 211 / 255.0, 218 / 255.0, 1));
    // Added to the window after the presentation, which puts it in front of the sheet.
    window->addSubview(keys);
  }
  window->layoutIfNeeded();
  keepAlive = demo;
  // The state keeps the sheet alive along with the clock, for as long as the caller holds the
  // pointer.
  demo->sheet = sheet;
  return window;
}

namespace {

// A review sheet presented over a plain screen, its keyboard down.
Ref<UIWindow> presentReviewDemoSheet(const Ref<LXComposeViewController>& sheet, bool dark,
                                     std::shared_ptr<void>& keepAlive, const std::function<void()>& prepare) {
  // Unlike the notes demos, this path signs nobody in and installs no book, so it has no error to
  // report; the state serves for the clock and the sheet alone.
  ZKKitInstall();
  auto demo = std::make_shared<NotesDemoState>();
  sheet->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  auto root = std::make_shared<UIViewController>();
  root->view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  settleNotesDemo(*demo, 0.1);
  root->presentViewController(sheet, true);
  settleNotesDemo(*demo, 1.0);
  // Done once the presentation has settled, since a sheet that takes the focus while appearing
  // would bring the keyboard up again.
  sheet->textView()->resignFirstResponder();
  // The caller's changes wait until the sheet is on screen and its controls exist, and come before
  // the last settling so that their effects are laid out too. An empty function is allowed and
  // skipped.
  if (prepare) prepare();
  settleNotesDemo(*demo, 1.0);
  window->layoutIfNeeded();
  keepAlive = demo;
  demo->sheet = sheet;
  return window;
}

}  // namespace

Ref<UIWindow> writeReviewDemo(bool edit, bool dark, std::shared_ptr<void>& keepAlive) {
  auto sheet = std::make_shared<LXWriteReviewViewController>();
  sheet->setWorksID(kNotesDemoWorks);
  auto review = std::make_shared<LXRemoteReview>();
  // The rating is preset for a new review as well; only the text depends on the edit flag.
  review->rating = 4;
  if (edit) review->content = "The harbour chapters carry the book; the last one could be shorter.";
  sheet->setPresetReview(review);
  // The sheet is captured by shared pointer, and the function is called once, during the
  // presentation.
  return presentReviewDemoSheet(sheet, dark, keepAlive, [sheet] {
    // The network toggle on, Weibo off.
    sheet->halvikButton()->setSelected(true);
    // Selection and opacity are set separately, so the button is sure to look switched on whatever
    // opacity it had before.
    sheet->halvikButton()->setAlpha(1);
  });
}

Ref<UIWindow> reviewCommentDemo(bool dark, std::shared_ptr<void>& keepAlive) {
  auto sheet = std::make_shared<LXReviewWriteCommentViewController>();
  auto params = LXRouteQueryDictionary::create();
  // The values are passed as strings, the review's number included, as they would be in a route's
  // query. They must be set before the sheet is presented.
  params->updateWithDictionary(
      Value::dictionary({{"reviewID", "7"}, {"author", "Reader 7"}, {"works_title", "The Harbour and the Garden"}}));
  sheet->setParams(params);
  return presentReviewDemoSheet(sheet, dark, keepAlive, [sheet] {
    sheet->textView()->setText("Agreed: the harbour chapters carry it.");
    // In UIKit a text view does not tell its delegate about text set from code, so the counter and
    // the submit button have to be brought up to date by hand.
    sheet->updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
  });
}
