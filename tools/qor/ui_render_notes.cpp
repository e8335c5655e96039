// The notes screen's demo of `qor ui-render`.
#include "tools/qor/NotesDemo.h"

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXLocalUserRuntime.h"
#include "net/kit/ZKNetworkReachability.h"
#include "notes/LXNotesViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/sqlite/DBDatabase.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "tools/qor/ReaderBook.h"
#include "ui/ZKKitInstall.h"

namespace {

constexpr uint64_t kNotesDemoWorks = 1;
// The sample book's paragraphs: the harbour picture and text of chapters 1-3.
constexpr int64_t kHarbourPicture = 113, kHarbourText = 111, kLedgerText = 112, kGardenText = 201,
                  kCatchText = 301;

struct NotesDemoState {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>(1'450'000'000.0);
  Ref<LXNotesViewController> screen;
  Ref<LXLocalWorksContext> worksContext;
};

void settleNotesDemo(NotesDemoState& demo, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
}

// The demo's notes replace whatever an earlier run left in this home.
void writeDemoNotes(LXLocalWorksContext& works) {
  Ref<LXLocalBookmarkManager> bookmarks = LXLocalBookmarkManager::managerWithWorksID(kNotesDemoWorks);
  Ref<LXLocalAnnotationManager> annotations = LXLocalAnnotationManager::managerWithWorksID(kNotesDemoWorks);
  Ref<LXLocalWorksContext> source = works.selfAs<LXLocalWorksContext>();
  bookmarks->addDataSource(source);
  annotations->addDataSource(source);
  std::vector<std::string> old;
  for (const auto& row : bookmarks->bookmarksWithOffset(0, 1000)) old.push_back(row->UUID());
  bookmarks->deleteBookmarkWithUUIDs(old, false);
  for (int64_t type : {0, 1}) {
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
    if (!row) continue;
    row->setUpdateTime(Date(1451476800 + 86400 * day++));
    DBDatabase::shared().save(row);
  }
}

}  // namespace

Ref<UIWindow> notesScreenDemo(int tab, bool dark, std::shared_ptr<void>& keepAlive, std::string& error) {
  if (tab < 0 || tab > 2) {
    error = "--tab takes 0, 1 or 2";
    return nullptr;
  }
  ZKKitInstall();
  LXLocalUserRuntime::registerWithAppContext();
  LXWorksContext::registerWithShelf();
  // Offline: nothing starts downloading, and what the user model asks goes nowhere.
  ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(0x4);
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, "http://127.0.0.1:1"));
  auto demo = std::make_shared<NotesDemoState>();
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  session->grantAuthorizationWithHVKRegisterResponse(
      Value::dictionary({{"halvik_user_id", uint64_t(1)}, {"access_token", "demo"}, {"refresh_token", "demo"}}));
  context->setApiSession(session);
  settleNotesDemo(*demo, 0.5);
  Ref<LXLocalShelfManager> shelf = context->shelfManager();
  std::optional<std::string> directory = context->fileManager()->router()->pathForWorksID(kNotesDemoWorks);
  if (!shelf || !directory) {
    error = "no signed-in user's shelf";
    return nullptr;
  }
  if (error = installBook(sampleBookPath(), *directory); !error.empty()) return nullptr;
  Ref<LXLocalShelfItem> item = shelf->addItemWithPublicationID(kNotesDemoWorks);
  if (!item) {
    error = "the book is not on the shelf";
    return nullptr;
  }
  item->setState(LXLocalShelfItemStateDownloaded);
  shelf->updateItem(item);
  demo->worksContext = shelf->worksContextWithWorksID(kNotesDemoWorks);
  if (!demo->worksContext) {
    error = "the book has no works context";
    return nullptr;
  }
  writeDemoNotes(*demo->worksContext);

  demo->screen = LXNotesViewController::initWithNibName();
  demo->screen->setParams(Value::dictionary(
      {{"worksID", Value(kNotesDemoWorks)}, {"type", Value(int64_t(tab))}, {"style", Value(int64_t(dark ? 1 : 0))}}));
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->screen);
  window->makeKeyAndVisible();
  Ref<LXNoteManager> manager = demo->screen->managerOfType(LXNotesType(tab));
  if (!pumpMainUntil([&] { return manager->sections() != nullptr; }, 120)) {
    error = "the notes did not load";
    return nullptr;
  }
  // The bookmark's picture loads off the main thread.
  settleNotesDemo(*demo, 1.0);
  pumpMainUntil([&] {
    for (const auto& cell : demo->screen->tableView()->visibleCells())
      if (auto note = std::dynamic_pointer_cast<LXBaseNoteCell>(cell))
        if (note->item() && !note->item()->imageKey().empty() && !note->noteImageView()->image()) return false;
    return true;
  }, 30);
  settleNotesDemo(*demo, 0.5);
  window->layoutIfNeeded();
  keepAlive = demo;
  return window;
}
