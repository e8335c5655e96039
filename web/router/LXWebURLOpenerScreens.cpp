/*
 * Supplies the URL opener with the web layer's screens and its works loader, by overriding two
 * interfaces and registering the subclasses under the interfaces' class names. The screen maker is
 * stateless and picks an initialiser from the IDs it gets; the loader keeps a manager between
 * being given a works ID and loading.
 */
#include "app/LXNeighbours.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "web/browser/LXSimpleWebBrowserViewController.h"
#include "web/profile/LXWorksProfileManager.h"
#include "web/reader/LXCompositeWebReaderViewController.h"
#include "web/router/LXWebNeighbours.h"

namespace {

// This layer's browser and serial-chapter reader for the URL opener.
class LXWebURLOpenerScreenMaker : public LXWebScreenMaker {
 public:
  Ref<UIViewController> compositeWebReader(uint64_t publicationID, uint64_t columnID, uint64_t chapterID) override {
    // A chapter is required in every case. After that the publication wins over the column: with
    // publication 7, column 3 and chapter 12 the reader opens by 7 and 12, and column 3 is
    // ignored.
    if (chapterID == LXCompositeWebReaderViewController::kNone) return nullptr;
    if (publicationID != LXCompositeWebReaderViewController::kNone)
      return LXCompositeWebReaderViewController::initWithPublicationID(publicationID, chapterID);
    if (columnID != LXCompositeWebReaderViewController::kNone)
      return LXCompositeWebReaderViewController::initWithColumnID(columnID, chapterID);
    return nullptr;
  }
  Ref<UIViewController> webBrowser(const std::string& url, bool sharable) override {
    Ref<LXSimpleWebBrowserViewController> browser = LXSimpleWebBrowserViewController::initWithURL(url);
    // Sharing is only ever switched off here; when sharable is true the browser keeps its own
    // setting.
    if (browser && !sharable) browser->setSharable(false);
    return browser;
  }
};

// The works profile's loader, for the opener's "read" links.
class LXWebWorksProfileLoader : public LXWorksProfileLoader {
 public:
  void initWithWorksID(uint64_t worksID) override {
    // The base class gets the ID as well, because loading falls back to it when there is no
    // manager.
    LXWorksProfileLoader::initWithWorksID(worksID);
    manager_ = LXWorksProfileManager::initWithWorksID(worksID);
  }
  void loadWorksMetaWithCompletion(std::function<void(const Value& works)> completion) override {
    // Covers a load before initWithWorksID and a manager that came back null. The completion is
    // moved into exactly one of the two loaders.
    if (!manager_) return LXWorksProfileLoader::loadWorksMetaWithCompletion(std::move(completion));
    manager_->loadWorksMetaWithCompletion(std::move(completion));
  }

 private:
  Ref<LXWorksProfileManager> manager_;
};

}  // namespace

void LXWebRegisterURLOpenerScreens() {
  // A maker registered earlier, such as one from a test, stays in place; the two classes are
  // checked separately, so replacing one still leaves the other to be registered here.
  if (!LXNeighbours::isRegistered(LXWebScreenMaker::kClassName))
    LXNeighbours::registerClass(LXWebScreenMaker::kClassName, [] { return std::make_shared<LXWebURLOpenerScreenMaker>(); });
  if (!LXNeighbours::isRegistered(LXWorksProfileLoader::kClassName))
    LXNeighbours::registerClass(LXWorksProfileLoader::kClassName, [] { return std::make_shared<LXWebWorksProfileLoader>(); });
}
