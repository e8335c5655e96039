#include "reader/screen/LXReaderScreenNeighbours.h"

#include <cmath>
#include <map>
#include <mutex>

#include "app/LXNeighbours.h"
#include "foundation/ZKFatal.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIViewController.h"
#include "reader/screen/LXReaderScreenSelectionNeighbours.h"

namespace {

struct Registry {
  std::mutex mutex;
  LXReaderScreenNeighbours::ControlCenterFactory controlCenter;
  LXReaderScreenNeighbours::LoadingViewFactory loadingView;
  LXReaderScreenNeighbours::SettingsViewFactory settingsView;
  LXReaderScreenNeighbours::SettingsViewHeight settingsViewHeight;
  std::map<LXReaderPlaceholderPageKind, LXReaderPlaceholderPageClass> placeholderPages;
  LXReaderScreenNeighbours::TableOfContentsFactory tableOfContents;
};

Registry& registry() {
  // Built on first use, so a class may register from a static initialiser in another source file
  // whatever order those run in. The language makes this first construction thread-safe.
  static Registry r;
  return r;
}

// A copy of a registered factory, read under the lock and called outside it.
template <class Factory>
Factory registered(Factory Registry::*slot) {
  // The mutex is not recursive: a factory called while it was held would deadlock as soon as it
  // made or registered another class. The copy also stays valid if the slot is replaced meanwhile.
  std::lock_guard lock(registry().mutex);
  return registry().*slot;
}

Ref<UILabel> makeStandInLabel() {
  Ref<UILabel> label = UILabel::create();
  // Zero means no line limit; the texts shown here may hold a line break.
  label->setNumberOfLines(0);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setFont(UIFont::systemFontOfSize(17));
  return label;
}

Ref<UIColor> foregroundForStyle(uint64_t style) {
  // Only 1 is dark; any other value gets the light colours, here and in the background below.
  return style == 1 ? UIColor::colorWithRed(0.8, 0.8, 0.8, 1) : UIColor::colorWithRed(0.2, 0.2, 0.2, 1);
}

Ref<UIColor> backgroundForStyle(uint64_t style) {
  return style == 1 ? UIColor::colorWithRed(0.12, 0.12, 0.13, 1) : UIColor::colorWithRed(0.97, 0.97, 0.96, 1);
}

std::string percent(double fraction) {
  // Clamps first, then rounds half up: 0.404 gives 40.4 + 0.5, floored to "40%"; 1.7 is clamped
  // and gives "100%".
  return std::to_string(static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100 + 0.5))) + "%";
}

}  // namespace

const char* LXReaderPlaceholderPageKindName(LXReaderPlaceholderPageKind kind) {
  switch (kind) {
    case LXReaderPlaceholderPageKind::PublicationBeginning: return "Beginning";
    case LXReaderPlaceholderPageKind::PublicationEnding: return "Ending";
    case LXReaderPlaceholderPageKind::GiftMessage: return "Gift message";
    case LXReaderPlaceholderPageKind::NotPurchased: return "Not purchased";
    case LXReaderPlaceholderPageKind::Corrupted: return "Corrupted";
  }
  // Reached only by a value outside the enum, since each kind returns above. Leaving out a default
  // case lets the compiler warn when a new kind is not handled.
  return "Placeholder";
}

namespace LXReaderScreenNeighbours {

namespace {

constexpr const char* kControlCenterName = "LXReaderControlCenter";
constexpr const char* kLoadingViewName = "LXReaderProgressivelyLoadingView";
constexpr const char* kSettingsViewName = "LXReaderSettingsView";
constexpr const char* kTableOfContentsName = "LXReaderTableOfContentsViewController";

const char* placeholderPageName(LXReaderPlaceholderPageKind kind) {
  switch (kind) {
    case LXReaderPlaceholderPageKind::PublicationBeginning: return "LXReaderPublicationBeginningPageView";
    case LXReaderPlaceholderPageKind::PublicationEnding: return "LXReaderPublicationEndingPageView";
    case LXReaderPlaceholderPageKind::GiftMessage: return "LXReaderGiftMessagePageView";
    case LXReaderPlaceholderPageKind::NotPurchased: return "LXReaderNotPurchasedPageView";
    case LXReaderPlaceholderPageKind::Corrupted: return "LXReaderCorruptedPageView";
  }
  return "LXReaderPlaceholderPageView";
}

std::string answerOf(bool registeredHere, const std::function<std::string()>& made) {
  return registeredHere ? made() : std::string("placeholder");
}

}  // namespace

std::vector<std::pair<std::string, std::string>> answers() {
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back(kControlCenterName, answerOf(bool(registered(&Registry::controlCenter)),
                                                 [] { return makeControlCenter(CGRectZero)->className(); }));
  rows.emplace_back(kLoadingViewName, answerOf(bool(registered(&Registry::loadingView)), [] {
                      return makeProgressivelyLoadingView(CGRectZero)->className();
                    }));
  rows.emplace_back(kSettingsViewName, answerOf(bool(registered(&Registry::settingsView)),
                                                [] { return makeSettingsView(CGRectZero)->className(); }));
  // The kinds are listed by hand: a new one gets no row until it is added here.
  for (LXReaderPlaceholderPageKind kind :
       {LXReaderPlaceholderPageKind::PublicationBeginning, LXReaderPlaceholderPageKind::PublicationEnding,
        LXReaderPlaceholderPageKind::GiftMessage, LXReaderPlaceholderPageKind::NotPurchased,
        LXReaderPlaceholderPageKind::Corrupted})
    rows.emplace_back(placeholderPageName(kind), answerOf(bool(placeholderPageClass(kind).make),
                                                          [kind] { return makePlaceholderPage(kind)->className(); }));
  // No controller is made for this row, since its factory needs a context and answers. It
  // therefore reports the fixed name rather than the class name of a real object.
  rows.emplace_back(kTableOfContentsName, answerOf(bool(registered(&Registry::tableOfContents)),
                                                   [] { return std::string(kTableOfContentsName); }));
  // The selection aids are registered elsewhere; their rows follow the ones above.
  for (auto& row : selectionAidAnswers()) rows.push_back(std::move(row));
  return rows;
}

void registerControlCenterClass(ControlCenterFactory factory) {
  std::lock_guard lock(registry().mutex);
  registry().controlCenter = std::move(factory);
}

void registerProgressivelyLoadingViewClass(LoadingViewFactory factory) {
  std::lock_guard lock(registry().mutex);
  registry().loadingView = std::move(factory);
}

void registerSettingsViewClass(SettingsViewFactory factory, SettingsViewHeight preferredHeight) {
  std::lock_guard lock(registry().mutex);
  registry().settingsView = std::move(factory);
  registry().settingsViewHeight = std::move(preferredHeight);
}

Ref<LXReaderSettingsViewInterface> makeSettingsView(CGRect frame) {
  if (SettingsViewFactory factory = registered(&Registry::settingsView)) return factory(frame);
  LXNeighbours::noteStandInAnswered(kSettingsViewName);
  return std::make_shared<LXReaderStandInSettingsView>(frame);
}

double settingsViewPreferredHeight(bool allowsStyleSelection) {
  SettingsViewHeight height = registered(&Registry::settingsViewHeight);
  // Without a registered height this gives 303 with style selection and 331 without it.
  return height ? height(allowsStyleSelection) : LXReaderStandInSettingsView::preferredHeight(allowsStyleSelection);
}

void registerPlaceholderPageClass(LXReaderPlaceholderPageKind kind, LXReaderPlaceholderPageClass pageClass) {
  std::lock_guard lock(registry().mutex);
  // Replaces the whole entry for the kind, so an earlier registration's bind and reload functions
  // do not linger beside a new make.
  registry().placeholderPages[kind] = std::move(pageClass);
}

void reset() {
  std::lock_guard lock(registry().mutex);
  registry().controlCenter = nullptr;
  registry().loadingView = nullptr;
  registry().settingsView = nullptr;
  registry().settingsViewHeight = nullptr;
  registry().placeholderPages.clear();
  registry().tableOfContents = nullptr;
  // Runs with the registry mutex still held, so it must not call back into anything here that
  // takes that lock.
  resetSelectionAids();
}

void registerTableOfContentsClass(TableOfContentsFactory factory) {
  std::lock_guard lock(registry().mutex);
  registry().tableOfContents = std::move(factory);
}

Ref<UIViewController> makeTableOfContents(const Ref<LXReaderContext>& context, LXReaderTableOfContentsAnswers answers) {
  TableOfContentsFactory factory = registered(&Registry::tableOfContents);
  if (!factory) LXNeighbours::noteStandInAnswered(kTableOfContentsName);
  return factory ? factory(context, std::move(answers)) : nullptr;
}

Ref<LXReaderControlCenterInterface> makeControlCenter(CGRect frame) {
  if (ControlCenterFactory factory = registered(&Registry::controlCenter)) return factory(frame);
  LXNeighbours::noteStandInAnswered(kControlCenterName);
  return std::make_shared<LXReaderStandInControlCenter>(frame);
}

Ref<LXReaderProgressivelyLoadingViewInterface> makeProgressivelyLoadingView(CGRect frame) {
  if (LoadingViewFactory factory = registered(&Registry::loadingView)) return factory(frame);
  LXNeighbours::noteStandInAnswered(kLoadingViewName);
  return std::make_shared<LXReaderStandInLoadingView>(frame);
}

LXReaderPlaceholderPageClass placeholderPageClass(LXReaderPlaceholderPageKind kind) {
  std::lock_guard lock(registry().mutex);
  // Uses find rather than the subscript operator, which would insert an empty entry for a kind
  // that was merely asked about.
  auto it = registry().placeholderPages.find(kind);
  return it == registry().placeholderPages.end() ? LXReaderPlaceholderPageClass{} : it->second;
}

Ref<LXReaderPageView> makePlaceholderPage(LXReaderPlaceholderPageKind kind) {
  LXReaderPlaceholderPageClass pageClass = placeholderPageClass(kind);
  if (pageClass.make) return pageClass.make();
  LXNeighbours::noteStandInAnswered(placeholderPageName(kind));
  return std::make_shared<LXReaderStandInPlaceholderPageView>(kind);
}

void bindPlaceholderPage(LXReaderPlaceholderPageKind kind, LXReaderPageView& page, uint64_t themeStyleType,
                         const Ref<LXReaderQorChapter>& chapter, const Ref<LXReaderContextProvider>& viewController) {
  if (auto* standIn = dynamic_cast<LXReaderStandInPlaceholderPageView*>(&page)) {
    standIn->bind(themeStyleType, chapter, viewController);
    return;
  }
  LXReaderPlaceholderPageClass pageClass = placeholderPageClass(kind);
  // Bind is optional; without one the page stays as its factory made it.
  if (pageClass.bind) pageClass.bind(page, themeStyleType, chapter, viewController);
}

}  // namespace LXReaderScreenNeighbours

// --- Control center stand-in.

LXReaderStandInControlCenter::LXReaderStandInControlCenter(CGRect frame)
    : LXReaderControlCenterInterface(frame), label_(makeStandInLabel()) {
  // The label learns its text before it has a superview: nothing owns this view yet.
  update();
  addSubview(label_);
}

void LXReaderStandInControlCenter::setStyle(uint64_t style) {
  style_ = style;
  update();
}

void LXReaderStandInControlCenter::setTitle(const std::string& title) {
  title_ = title;
  update();
}

void LXReaderStandInControlCenter::setPurchaseStatus(uint64_t status) {
  // The cast matches %llu on platforms where uint64_t is unsigned long.
  if (status > 2) ZKFatal("Unrecognized purchase status %llu.", static_cast<unsigned long long>(status));
  purchaseStatus_ = status;
  update();
}

void LXReaderStandInControlCenter::setProgress(float progress) {
  progress_ = progress;
  update();
}

CGRect LXReaderStandInControlCenter::settingsButtonFrame() {
  const CGRect b = bounds();
  return CGRect{{b.size.width - 60, b.size.height - 50}, {44, 44}};
}

void LXReaderStandInControlCenter::update() {
  label_->setTextColor(foregroundForStyle(style_));
  // Black behind the dark style, white behind the others, at 0.85 opacity so the page shows
  // through faintly.
  setBackgroundColor(UIColor::colorWithWhite(style_ == 1 ? 0 : 1, 0.85));
  label_->setText(title_ + "\n" + percent(progress_));
  setNeedsLayout();
}

UIView* LXReaderStandInControlCenter::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIView::hitTest(point, event);
  // Only this view and its label are passed over; any other subview added later would still take
  // its touches.
  return hit == this || hit == label_.get() ? nullptr : hit;
}

void LXReaderStandInControlCenter::layoutSubviews() {
  const CGRect b = bounds();
  // The label starts 80 points above the bottom and ends 20 above it. The width stops at zero
  // because a view made with CGRectZero would otherwise get -32.
  label_->setFrame(CGRect{{16, b.size.height - 80}, {std::max(0.0, b.size.width - 32), 60}});
}

// --- Loading view stand-in.

LXReaderStandInLoadingView::LXReaderStandInLoadingView(CGRect frame)
    : LXReaderProgressivelyLoadingViewInterface(frame), label_(makeStandInLabel()) {
  // The label learns its text before it has a superview: nothing owns this view yet.
  update();
  addSubview(label_);
}

LXReaderStandInLoadingView::~LXReaderStandInLoadingView() {
  // The progress may be shared and outlive this view, so both registrations, which were made with
  // a raw this, have to go before the object does.
  if (progress_) progress_->removeObserver(this, "fractionCompleted");
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void LXReaderStandInLoadingView::setStyle(uint64_t style) {
  style_ = style;
  update();
}

void LXReaderStandInLoadingView::setProgress(const Ref<NSProgress>& progress) {
  // Setting the same progress again must not reset finishReported_, or its end could be told
  // twice.
  if (progress_ == progress) return;
  // The observation is taken off the old progress, so this has to come before progress_ is
  // replaced. The notification handlers were tied to the old object too and go with it.
  if (progress_) progress_->removeObserver(this, "fractionCompleted");
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  progress_ = progress;
  finishReported_ = false;
  if (progress_) {
    // Options of 0 ask for no initial call, so the update() at the end of this method draws the
    // first value.
    progress_->addObserver(this, "fractionCompleted", 0, nullptr);
    // The app says when the download behind the progress ends, either way.
    Weak<LXReaderStandInLoadingView> weak = weakSelfAs<LXReaderStandInLoadingView>();
    // Builds the finish and the fail handler from one body. They hold the view weakly, so the
    // notification center does not keep it alive; the locked reference keeps it alive during the
    // delegate call. Failures do not touch finishReported_, so each failure posted is passed on.
    auto report = [weak](bool finished) {
      return [weak, finished](const Ref<NSNotification>&) {
        Ref<LXReaderStandInLoadingView> self = weak.lock();
        Ref<LXReaderProgressivelyLoadingViewDelegate> delegate = self ? self->delegate() : nullptr;
        if (!delegate) return;
        if (!finished) {
          delegate->readerProgressivelyLoadingViewDidFail(*self);
        } else if (!self->finishReported_) {
          // Set before the call, so a delegate that causes another finish event from inside it is
          // not told again. With no delegate the flag stays false and a later event can still
          // report.
          self->finishReported_ = true;
          delegate->readerProgressivelyLoadingViewDidFinish(*self);
        }
      };
    };
    NSNotificationCenter& center = *NSNotificationCenter::defaultCenter();
    // The progress is passed as the object to listen to, so the end of another download is not
    // taken for this one.
    center.addObserver(this, report(true), LXReaderLoadingProgressDidFinishNotification, progress_.get());
    center.addObserver(this, report(false), LXReaderLoadingProgressDidFailNotification, progress_.get());
  }
  update();
}

void LXReaderStandInLoadingView::setBuildingCache(bool buildingCache, bool /*animated*/) {
  buildingCache_ = buildingCache;
  update();
}

std::string LXReaderStandInLoadingView::text() const {
  // Building the cache outranks the progress, even one that is still moving.
  if (buildingCache_) return "Typesetting";
  if (!progress_ || progress_->isIndeterminate()) return "Loading";
  return "Loading " + percent(progress_->fractionCompleted());
}

void LXReaderStandInLoadingView::observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&,
                                                        void*) {
  // A progress can change on a background thread, while views belong to the main one. The work may
  // thus run later, after this view is gone, hence the weak reference.
  Weak<LXReaderStandInLoadingView> weak = weakSelfAs<LXReaderStandInLoadingView>();
  auto changed = [weak] {
    Ref<LXReaderStandInLoadingView> self = weak.lock();
    if (!self) return;
    self->update();
    Ref<LXReaderProgressivelyLoadingViewDelegate> delegate = self->delegate();
    // Reads the progress held now, not the one that sent the change: a queued call may arrive
    // after setProgress() has replaced or cleared it. The flag is shared with the finish
    // notification, so whichever comes first reports.
    if (delegate && self->progress_ && self->progress_->isFinished() && !self->finishReported_) {
      self->finishReported_ = true;
      delegate->readerProgressivelyLoadingViewDidFinish(*self);
    }
  };
  // On the main thread the label is up to date before the observation returns; otherwise the
  // change waits its turn in the main queue.
  if (isMainThread()) changed();
  else DispatchQueue::main()->async(changed);
}

void LXReaderStandInLoadingView::update() {
  setBackgroundColor(backgroundForStyle(style_));
  label_->setTextColor(foregroundForStyle(style_));
  label_->setText(text());
  setNeedsLayout();
}

void LXReaderStandInLoadingView::layoutSubviews() { label_->setFrame(CGRectInset(bounds(), 24, 24)); }

// --- Settings panel stand-in.

LXReaderStandInSettingsView::LXReaderStandInSettingsView(CGRect frame)
    : LXReaderSettingsViewInterface(frame), label_(makeStandInLabel()) {
  // The label learns its text before it has a superview: nothing owns this view yet.
  update();
  addSubview(label_);
}

void LXReaderStandInSettingsView::setStyle(uint64_t style) {
  style_ = style;
  update();
}

void LXReaderStandInSettingsView::setFontSize(uint64_t fontSize) {
  fontSize_ = fontSize;
  update();
}

void LXReaderStandInSettingsView::setBrightness(float brightness) {
  brightness_ = brightness;
  update();
}

void LXReaderStandInSettingsView::setAllowsStyleSelection(bool allows) {
  allowsStyleSelection_ = allows;
  // The flag is kept for the getter only; text() does not show it.
  update();
}

std::string LXReaderStandInSettingsView::text() const {
  // A new panel reads "Light, size 0, brightness 50%"; the size is the raw content style number,
  // not points.
  return std::string(style_ == 1 ? "Dark" : "Light") + ", size " + std::to_string(fontSize_) + ", brightness " +
         percent(brightness_);
}

void LXReaderStandInSettingsView::update() {
  setBackgroundColor(backgroundForStyle(style_));
  label_->setTextColor(foregroundForStyle(style_));
  label_->setText(text());
  setNeedsLayout();
}

void LXReaderStandInSettingsView::layoutSubviews() { label_->setFrame(CGRectInset(bounds(), 16, 16)); }

// --- Placeholder page stand-in.

LXReaderStandInPlaceholderPageView::LXReaderStandInPlaceholderPageView(LXReaderPlaceholderPageKind kind)
    : LXReaderPageView(std::string()), kind_(kind), label_(makeStandInLabel()) {
  // Until bind() is called the page shows just its kind, with no theme colours set.
  label_->setText(LXReaderPlaceholderPageKindName(kind));
  addSubview(label_);
}

void LXReaderStandInPlaceholderPageView::bind(uint64_t themeStyleType, const Ref<LXReaderQorChapter>& chapter,
                                              const Ref<LXReaderContextProvider>& viewController) {
  chapter_ = chapter;
  // Held weakly, unlike the chapter, so a page does not keep the screen that shows it alive. The
  // getter answers null once the screen is gone.
  viewController_ = viewController;
  setBackgroundColor(backgroundForStyle(themeStyleType));
  label_->setTextColor(foregroundForStyle(themeStyleType));
  // The chapter may be null, and the second line then says so; binding again replaces the whole
  // text.
  label_->setText(std::string(LXReaderPlaceholderPageKindName(kind_)) + "\n" +
                  (chapter ? chapter->description() : std::string("no chapter")));
}

void LXReaderStandInPlaceholderPageView::layoutSubviews() { label_->setFrame(CGRectInset(bounds(), 24, 24)); }
