/*
 * Drives the store search screen: suggestions while the field is empty, pages of results in a web
 * view once it holds text, and an animated move of the toolbar between the store home and the
 * search. Text from the title view reaches the manager through lx_searchText, and the completion
 * comes back to showResultPage, which passes the works to the page as a script. The manager holds
 * the query, the hot words and the histories; the collection view's callbacks read the words from
 * it on each call, so a reload is enough after a load. Callbacks hold the screen weakly, and a
 * result page or a delayed search is dropped when the field's text has changed meanwhile.
 */
#include "store/search/LXStoreSearchViewController.h"

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UINavigationController.h"
#include "store/home/LXStoreHomeTitleView.h"
#include "store/search/LXStoreSearchHotWordFlowLayout.h"
#include "ui/LXLocalizedString.h"
#include "ui/bars/LXBarView.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBarPresentation.h"

namespace {

// The hot words' tags and the previous queries' rows.
constexpr UIEdgeInsets kStoreSearchHotWordInsets = {15, 13, 15, 13};
// Serves both as the gap between lines and as the gap between tags in a line; the rows of previous
// queries get 0 for both.
constexpr double kStoreSearchHotWordSpacing = 5;

// The store toolbar of a store screen's bar: the home's or the search's.
LXStoreToolbar* storeToolbarOf(UIViewController& controller) {
  // The bar title decides, not the controller's class. A controller without a bar, a missing title
  // or a title of another kind gives null, and the transitions then leave out the toolbar's move.
  // The pointer is not owned: it holds only as long as the title view keeps its toolbar.
  auto* screen = dynamic_cast<LXBarViewController*>(&controller);
  if (!screen) return nullptr;
  const Ref<UIView>& title = screen->barTitleView();
  if (auto* home = dynamic_cast<LXStoreHomeTitleView*>(title.get())) return home->toolbar().get();
  if (auto* search = dynamic_cast<LXStoreSearchTitleView*>(title.get())) return search->toolbar().get();
  return nullptr;
}

}  // namespace

// --- The transition from and to the store home -------------------------------------

void _LXStoreSearchViewController_AnimatedTransitioning::animate() {
  // Every mode other than forward runs as the inverse.
  if (mode() == ZKAnimatedTransitioningModeForward) return animateForward();
  animateInverse();
}

// It is the search's own toolbar that travels. It is laid out at its final place, that frame is
// remembered, then it is put over the home's toolbar and animated back to the remembered frame.
void _LXStoreSearchViewController_AnimatedTransitioning::animateForward() {
  Ref<UIView> from = fromView();
  Ref<UIView> to = toView();
  LXStoreToolbar* homeToolbar = storeToolbarOf(*fromViewController());
  LXStoreToolbar* searchToolbar = storeToolbarOf(*toViewController());
  // The new view goes on top but transparent, so it can be laid out in the container without being
  // seen.
  containerView()->addSubview(to);
  to->setAlpha(0);
  // Constraints place the toolbar, so its frame is only right after a layout pass; read earlier,
  // the remembered frame could be a stale one and the slide would end in the wrong place.
  to->layoutIfNeeded();
  CGRect remembered = CGRectZero;
  if (homeToolbar && searchToolbar) {
    // Taking over the home's status without animation makes the two toolbars look alike at the
    // start, so the change to searching is seen as one movement.
    searchToolbar->setStatus(homeToolbar->status(), false);
    remembered = searchToolbar->frame();
    // The toolbars sit in different view trees, so the home's bounds are converted to the
    // coordinates of the search toolbar's superview before they can serve as its frame.
    searchToolbar->setFrame(homeToolbar->convertRectToView(homeToolbar->bounds(), searchToolbar->superview().get()));
  }
  // The animation block below captures by reference and so has to run before this method returns.
  // The completion runs later, so it takes copies: weak ones of the transitioning and the toolbar,
  // strong ones of the two views.
  Weak<ZKAnimatedTransitioning> weak = weakSelfAs<ZKAnimatedTransitioning>();
  Weak<LXStoreToolbar> moving = searchToolbar ? searchToolbar->selfAs<LXStoreToolbar>() : nullptr;
  UIView::animateWithDuration(
      duration(),
      [&] {
        to->setAlpha(1);
        // Opened over another screen (a shortcut), the toolbar only turns to searching.
        if (searchToolbar) searchToolbar->setStatus(LXStoreToolbarStatusSearching, true);
        if (searchToolbar && homeToolbar) searchToolbar->setFrame(remembered);
      },
      [weak, moving, from, to](bool) {
        auto self = weak.lock();
        if (!self) return;
        // The field takes the focus only after the slide has ended, so the keyboard does not come
        // up while the toolbar is still moving.
        if (auto toolbar = moving.lock()) toolbar->searchBar()->becomeFirstResponder();
        // One of the two views has to leave the container: the new one after a cancelled
        // transition, the old one after a finished one.
        if (self->isTransitionCancelled()) to->removeFromSuperview();
        else from->removeFromSuperview();
        // Comes last, since UIKit regards the transition as running until it is told of the end;
        // the views must be in their final state by then.
        self->completeTransition();
      });
}

// Here too the search's toolbar is the one that moves, this time towards the home's place, while
// the home fades in.
void _LXStoreSearchViewController_AnimatedTransitioning::animateInverse() {
  Ref<UIView> from = fromView();
  Ref<UIView> to = toView();
  LXStoreToolbar* searchToolbar = storeToolbarOf(*fromViewController());
  LXStoreToolbar* homeToolbar = storeToolbarOf(*toViewController());
  // The focus is given up before the animation starts, so the field is no longer being edited
  // while it travels.
  if (searchToolbar) searchToolbar->searchBar()->resignFirstResponder();
  // The home goes below the search view, so the travelling toolbar stays visible on top for the
  // whole animation.
  containerView()->insertSubviewBelowSubview(to, from.get());
  to->setAlpha(0);
  Weak<ZKAnimatedTransitioning> weak = weakSelfAs<ZKAnimatedTransitioning>();
  UIView::animateWithDuration(
      duration(),
      [&] {
        to->setAlpha(1);
        // When either toolbar is missing, the fade alone is the transition.
        if (!searchToolbar || !homeToolbar) return;
        // The target status comes from the home, not from a constant, so the toolbar ends up
        // looking like the one it comes to lie over.
        searchToolbar->setStatus(homeToolbar->status(), true);
        searchToolbar->setFrame(homeToolbar->convertRectToView(homeToolbar->bounds(), searchToolbar->superview().get()));
      },
      [weak, from, to](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (self->isTransitionCancelled()) to->removeFromSuperview();
        else from->removeFromSuperview();
        self->completeTransition();
      });
}

// --- The screen ---------------------------------------------------------------------

Ref<LXStoreSearchViewController> LXStoreSearchViewController::create() {
  auto screen = std::make_shared<LXStoreSearchViewController>();
  // Both loads take a reference to the screen through selfAs, so they start after make_shared has
  // given it an owner and not in the constructor.
  screen->lx_loadHotWords();
  screen->lx_loadHistory();
  return screen;
}

LXStoreSearchViewController::LXStoreSearchViewController() { setBarInsets({0, 0, 0, 0}); }

// The words handed to the completion are ignored, because wordsOf reads them from the manager. The
// load may end before loadView has run; there is no view to reload then, and the collection view
// asks for its data once it exists.
void LXStoreSearchViewController::lx_loadHotWords() {
  Weak<LXStoreSearchViewController> weak = selfAs<LXStoreSearchViewController>();
  manager_->loadHotWordsWithCompletion([weak](const std::vector<std::string>&) {
    auto self = weak.lock();
    if (self && self->historyView_) self->historyView_->reloadData();
  });
}

// Works like lx_loadHotWords, but runs again after each recorded query and after the history is
// cleared, so that the list on screen follows the manager's.
void LXStoreSearchViewController::lx_loadHistory() {
  Weak<LXStoreSearchViewController> weak = selfAs<LXStoreSearchViewController>();
  manager_->loadHistoriesWithCompletion([weak](const std::vector<std::string>&) {
    auto self = weak.lock();
    if (self && self->historyView_) self->historyView_->reloadData();
  });
}

void LXStoreSearchViewController::lx_recordHistoryWithText(const std::string&) {
  if (!titleView_) return;
  // The field is read here, so a caller that records a chosen word has to put it into the field
  // first, as didSelectItemAtIndexPath does. Before loadView there is no field, and nothing is
  // recorded or logged.
  manager_->recordHistoryWithSearchText(titleView_->searchText());
  lx_loadHistory();
  LXAnalytics::logWithEventName("search", LXAppContext::sharedContext());
}

// A script joins the list even when there is no web view to run it, so the list tells what was
// asked for, not what was run.
void LXStoreSearchViewController::evaluate(const std::string& script) {
  evaluatedScripts_.push_back(script);
  if (webView()) webView()->eval(script);
}

void LXStoreSearchViewController::lx_searchText(const std::string& text) {
  // An emptied field brings the suggestions back and stops the search that is under way, since its
  // results would have no query to belong to.
  if (text.empty()) {
    if (historyView_) historyView_->setHidden(false);
    manager_->cancelOngoingSearch();
    return;
  }
  if (historyView_) historyView_->setHidden(true);
  if (auto webView = this->webView()) {
    webView->showLoadingView();
    // The top of a scroll view with an inset lies at a negative offset: with a top inset of 64, y
    // = -64 puts the start of the content right below the inset, while y = 0 would hide its first
    // 64 points.
    if (auto scrollView = webView->scrollView()) scrollView->setContentOffset({0, -scrollView->contentInset().top});
  }
  // The query must be set before a page is asked for, because nextResultPageWithCompletion takes
  // no text and works from what the manager holds. The false at the end makes this page replace
  // the list.
  manager_->setSearchText(text);
  Weak<LXStoreSearchViewController> weak = selfAs<LXStoreSearchViewController>();
  manager_->nextResultPageWithCompletion([weak](const std::string& query, const Value& works, bool hasMore) {
    if (auto self = weak.lock()) self->showResultPage(query, works, hasMore, false);
  });
}

// Goes on with the query that lx_searchText last gave the manager; the true at the end adds the
// page to the works already listed.
void LXStoreSearchViewController::lx_nextResultPage() {
  Weak<LXStoreSearchViewController> weak = selfAs<LXStoreSearchViewController>();
  manager_->nextResultPageWithCompletion([weak](const std::string& query, const Value& works, bool hasMore) {
    if (auto self = weak.lock()) self->showResultPage(query, works, hasMore, true);
  });
}

// Both first and further pages end here. The query has to equal the field's trimmed text: a page
// for "cat" that arrives when the field already says "cats" is dropped before it touches the page,
// the scrolling or the loading view.
void LXStoreSearchViewController::showResultPage(const std::string& query, const Value& works, bool hasMore,
                                                 bool append) {
  // A page of a query the field no longer holds belongs to nobody.
  if (!titleView_ || titleView_->searchText() != query) return;
  // The works are written as JSON and then escaped to fit between the single quotes of the call;
  // works that give no JSON are passed as an empty list. The script ends in '); for a first page
  // and in ', 'append'); for a further one.
  evaluate("renderList('" + stringAsJSONParameter(hvk_JSONString(works).value_or("[]")) + (append ? "', 'append');" : "');"));
  auto webView = this->webView();
  if (!webView) return;
  if (auto scrollView = webView->scrollView()) {
    // Once the last page has come, hasMore is false and scrolling to the end asks for nothing
    // more.
    setShowsInfiniteScrolling(*scrollView, hasMore);
    // Also after a first page: a further page that a new query dropped left its indicator turning.
    if (auto* more = infiniteScrollingView(*scrollView)) more->stopAnimating();
  }
  // Only lx_searchText puts the loading view up, so only a first page takes it down.
  if (!append) webView->dismissLoadingView();
}

// --- View ---------------------------------------------------------------------------

void LXStoreSearchViewController::loadView() {
  // The base class goes first, because the lines below use the view, the web view and the content
  // view it sets up.
  LXWebViewController::loadView();
  zk_setHidesTabBarWhenPresented(*this, false);
  // The loading view has to stay until the first results are rendered; showResultPage takes it
  // down itself.
  webView()->setDismissLoadingViewAutomatically(false);

  titleView_ = LXStoreSearchTitleView::create(CGRectMake(0, 0, view()->bounds().size.width, barHeight()));
  // The screen owns the title view, so the title view holds it weakly; a strong reference back
  // would keep both alive for good.
  titleView_->setDelegate(Weak<LXStoreSearchTitleViewDelegate>(selfAs<LXStoreSearchViewController>()));
  setBarTitleView(titleView_);

  historyView_ = UICollectionView::create(view()->bounds(), LXStoreSearchHotWordFlowLayout::create());
  historyView_->setDataSource(selfAs<LXStoreSearchViewController>());
  historyView_->setDelegate(selfAs<LXStoreSearchViewController>());
  historyView_->setAlwaysBounceVertical(true);
  historyView_->setBackgroundColor(zk_lightBackgroundColor());
  historyView_->registerClass([] { return LXStoreSearchHotWordCell::create(); }, LXStoreSearchHotWordCell::kReuseIdentifier);
  historyView_->registerClass([] { return LXStoreSearchHistoryWordCell::create(); },
                              LXStoreSearchHistoryWordCell::kReuseIdentifier);
  historyView_->registerClassForSupplementaryViewOfKind([] { return LXStoreSearchSuggestionSectionHeader::create(); },
                                                        UICollectionElementKindSectionHeader,
                                                        LXStoreSearchSuggestionSectionHeader::kReuseIdentifier);
  // Both footers are registered for the same kind and differ only in their reuse identifier;
  // viewForSupplementaryElementOfKind picks one by section.
  historyView_->registerClassForSupplementaryViewOfKind([] { return LXStoreSearchHotSectionFooter::create(); },
                                                        UICollectionElementKindSectionFooter,
                                                        LXStoreSearchHotSectionFooter::kReuseIdentifier);
  historyView_->registerClassForSupplementaryViewOfKind([] { return LXStoreSearchHistorySectionFooter::create(); },
                                                        UICollectionElementKindSectionFooter,
                                                        LXStoreSearchHistorySectionFooter::kReuseIdentifier);
  // The view stays in the tree from here on; lx_searchText only hides it for results and shows it
  // again for an emptied field.
  contentView()->addSubview(historyView_);
}

void LXStoreSearchViewController::viewWillAppear(bool animated) {
  LXWebViewController::viewWillAppear(animated);
  // A pushed screen takes the status from the transition.
  if (presentingViewController()) titleView_->toolbar()->setStatus(LXStoreToolbarStatusSearching, false);
}

void LXStoreSearchViewController::viewDidAppear(bool animated) {
  LXWebViewController::viewDidAppear(animated);
  // On a return to a screen whose field still holds a query the keyboard stays down, so the
  // results remain in view.
  if (titleView_->searchText().empty()) titleView_->becomeFirstResponder();
}

void LXStoreSearchViewController::viewWillDisappear(bool animated) {
  LXWebViewController::viewWillDisappear(animated);
  titleView_->resignFirstResponder();
}

void LXStoreSearchViewController::viewDidLayoutSubviews() {
  LXWebViewController::viewDidLayoutSubviews();
  historyView_->setFrame(contentView()->bounds());
  // The bar with the status bar above it lies over the suggestions.
  const double barBottom = CGRectGetMaxY(bar()->frame());
  // Say the inset was 0, the offset 0 and the bar now ends at 64: the list counts as at its top,
  // so the inset becomes 64 and the offset -64. Scrolled to 100, it gets the new inset but keeps
  // its place. atTop has to be worked out before the inset changes, as it compares the offset with
  // the old one.
  const double oldTop = historyView_->contentInset().top;
  if (oldTop != barBottom) {
    const bool atTop = historyView_->contentOffset().y <= -oldTop;
    historyView_->setContentInset({barBottom, 0, 0, 0});
    if (atTop) historyView_->setContentOffset({0, -barBottom});
  }
  // Row and footer sizes are taken from the collection view's width, so the layout is computed
  // anew after the frame was set.
  historyView_->collectionViewLayout()->invalidateLayout();
}

// --- Results page -------------------------------------------------------------------

void LXStoreSearchViewController::lx_webViewDidReloadContentViews(LXWebView& webView) {
  LXWebViewController::lx_webViewDidReloadContentViews(webView);
  if (auto scrollView = webView.scrollView()) {
    Weak<LXStoreSearchViewController> weak = selfAs<LXStoreSearchViewController>();
    // The scroll view keeps this handler, so it holds the screen weakly.
    addInfiniteScrollingWithActionHandler(*scrollView, [weak] {
      if (auto self = weak.lock()) self->lx_nextResultPage();
    });
  }
  // When the views are reloaded while the field holds a query, its results are asked for again
  // from the first page.
  const std::string text = titleView_ ? titleView_->searchText() : std::string();
  if (!text.empty()) lx_searchText(text);
  webView.loadTemplateWithResource("works-list");
  std::string worksURI =
      router()->uriWithRoute("/profile/", Value::dictionary({{"worksID", "works_id"}, {"title", "works_title"}}));
  // The page gets the address of a works screen with the words works_id and works_title where the
  // real values belong. Escaping keeps the address within the quotes of the script.
  evaluate("window.works_uri='" + stringAsJSONParameter(worksURI) + "';");
}

void LXStoreSearchViewController::lx_webViewScrollViewWillBeginDragging(LXWebView&, UIScrollView&) {
  recordAfterLeavingTheField();
}

// A navigation from the results counts as a sign that the query was of use, so the query goes into
// the history. The decision about the request itself is left to the base class.
int64_t LXStoreSearchViewController::lx_webViewActionPolicy(LXWebView& webView, const NSURLRequest& request,
                                                            int64_t navigationType) {
  // The page's own template file is no navigation of the user's.
  const bool templateLoad = request.URL() && request.URL()->scheme() == "file";
  // A request without a URL is not taken for a template load and so also records the query; an
  // empty field records nothing.
  if (!templateLoad && titleView_ && !titleView_->searchText().empty())
    lx_recordHistoryWithText(titleView_->searchText());
  return LXWebViewController::lx_webViewActionPolicy(webView, request, navigationType);
}

// --- Title view ---------------------------------------------------------------------

void LXStoreSearchViewController::storeSearchTitleViewDidChangeSearchText(LXStoreSearchTitleView&,
                                                                          const std::string& text) {
  // The manager's query tells whether a search has been made; none set counts as empty. The first
  // text is thus searched at once, and lx_searchText sets the query, which makes later changes
  // wait.
  const bool searchedBefore = !manager_->searchText().value_or("").empty();
  if (!searchedBefore || text.empty()) {
    lx_searchText(text);
    return;
  }
  // Only a text that kept still for the delay is searched; each change checks its own.
  Weak<LXStoreSearchViewController> weak = selfAs<LXStoreSearchViewController>();
  // After a first search for "c", suppose "ca" comes at 0.1 s and "cat" at 0.2 s. At 0.4 s the
  // check for "ca" finds "cat" in the field and does nothing; at 0.5 s the check for "cat" finds
  // its own text and searches. Nothing has to be cancelled.
  DispatchQueue::main()->after(kSearchDelay, [weak, text] {
    auto self = weak.lock();
    if (self && self->titleView_ && self->titleView_->searchText() == text) self->lx_searchText(text);
  });
}

void LXStoreSearchViewController::storeSearchTitleViewDidSelectCloseButton(LXStoreSearchTitleView&) {
  // A presented screen is closed by its presenter; it must return here, as the pop below is for a
  // pushed one.
  if (Ref<UIViewController> presenting = presentingViewController()) {
    presenting->dismissViewControllerAnimated(true);
    return;
  }
  // Emptied before the pop, so the toolbar does not carry the old query to the home's place.
  // setSearchText reports no change, so this starts no search.
  titleView_->setSearchText("");
  if (UINavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LXStoreSearchViewController::storeSearchTitleViewDidSelectSearchButton(LXStoreSearchTitleView& titleView) {
  // The button starts no search, since typing already does; it only records the query.
  if (!titleView.searchText().empty()) lx_recordHistoryWithText(titleView.searchText());
}

void LXStoreSearchViewController::historySectionFooterDidSelectClearButton(LXStoreSearchHistorySectionFooter&) {
  manager_->clearHistory();
  // Reading the history back reloads the list, and suggestionSections then leaves the emptied
  // section out.
  lx_loadHistory();
}

// Runs when the user starts dragging the results or the suggestions. The focus serves as the mark
// of an unfinished entry: the first drag takes it away and records the query, and further drags
// find no focus and record nothing until the field is edited again.
void LXStoreSearchViewController::recordAfterLeavingTheField() {
  if (!titleView_ || !titleView_->isFirstResponder()) return;
  titleView_->resignFirstResponder();
  if (!titleView_->searchText().empty()) lx_recordHistoryWithText(titleView_->searchText());
}

void LXStoreSearchViewController::scrollViewWillBeginDragging(UIScrollView&) { recordAfterLeavingTheField(); }

// --- Suggestions --------------------------------------------------------------------

std::vector<LXStoreSearchViewController::SuggestionSection> LXStoreSearchViewController::suggestionSections() const {
  // A section exists only while it has words, so its index is not fixed: the histories are section
  // 1 beside hot words, but section 0 without them. The other callbacks therefore ask
  // suggestionSection and don't compare indices.
  std::vector<SuggestionSection> sections;
  if (!wordsOf(SuggestionSection::HotWords).empty()) sections.push_back(SuggestionSection::HotWords);
  if (!wordsOf(SuggestionSection::Histories).empty()) sections.push_back(SuggestionSection::Histories);
  return sections;
}

std::optional<LXStoreSearchViewController::SuggestionSection> LXStoreSearchViewController::suggestionSection(
    int64_t section) const {
  auto sections = suggestionSections();
  // The sections are worked out on each call, so an index from before a change may no longer
  // exist; it gives nullopt, which the callers have to handle.
  if (section < 0 || static_cast<size_t>(section) >= sections.size()) return std::nullopt;
  return sections[static_cast<size_t>(section)];
}

const std::vector<std::string>& LXStoreSearchViewController::wordsOf(SuggestionSection section) const {
  // Static, so that the returned reference stays valid after the call. A list not yet loaded looks
  // like an empty one to the callers.
  static const std::vector<std::string> none;
  const auto& words = section == SuggestionSection::HotWords ? manager_->hotWords() : manager_->histories();
  return words ? *words : none;
}

int64_t LXStoreSearchViewController::numberOfSectionsInCollectionView(UICollectionView&) {
  return static_cast<int64_t>(suggestionSections().size());
}

int64_t LXStoreSearchViewController::numberOfItemsInSection(UICollectionView&, int64_t section) {
  auto kind = suggestionSection(section);
  // A section that does not exist has no items.
  return kind ? static_cast<int64_t>(wordsOf(*kind).size()) : 0;
}

Ref<UICollectionViewCell> LXStoreSearchViewController::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                              NSIndexPath indexPath) {
  auto kind = suggestionSection(indexPath.section);
  const auto& words = wordsOf(kind.value_or(SuggestionSection::HotWords));
  // An item past the end gets an empty title. So does a negative one, because the cast to size_t
  // turns it into a huge number.
  const std::string word = static_cast<size_t>(indexPath.item) < words.size() ? words[static_cast<size_t>(indexPath.item)] : "";
  if (kind == SuggestionSection::Histories) {
    auto cell = std::dynamic_pointer_cast<LXStoreSearchHistoryWordCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(LXStoreSearchHistoryWordCell::kReuseIdentifier, indexPath));
    cell->setTitle(word);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<LXStoreSearchHotWordCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(LXStoreSearchHotWordCell::kReuseIdentifier, indexPath));
  cell->setTitle(word);
  return cell;
}

Ref<UICollectionReusableView> LXStoreSearchViewController::viewForSupplementaryElementOfKind(
    UICollectionView& collectionView, const std::string& kind, NSIndexPath indexPath) {
  // False for a section that no longer exists as well, which then gets the hot words' title and
  // footer.
  const bool histories = suggestionSection(indexPath.section) == SuggestionSection::Histories;
  if (kind == UICollectionElementKindSectionHeader) {
    auto header = std::dynamic_pointer_cast<LXStoreSearchSuggestionSectionHeader>(
        collectionView.dequeueReusableSupplementaryViewOfKind(kind, LXStoreSearchSuggestionSectionHeader::kReuseIdentifier,
                                                              indexPath));
    header->setTitle(lx_localizedString(histories ? "Previous queries" : "Hot queries"));
    return header;
  }
  if (!histories)
    return collectionView.dequeueReusableSupplementaryViewOfKind(kind, LXStoreSearchHotSectionFooter::kReuseIdentifier,
                                                                 indexPath);
  auto footer = std::dynamic_pointer_cast<LXStoreSearchHistorySectionFooter>(
      collectionView.dequeueReusableSupplementaryViewOfKind(kind, LXStoreSearchHistorySectionFooter::kReuseIdentifier,
                                                            indexPath));
  // Footers are reused, so the delegate is set on each one handed out, not just once.
  footer->setDelegate(Weak<LXStoreSearchHistorySectionFooterDelegate>(selfAs<LXStoreSearchViewController>()));
  return footer;
}

void LXStoreSearchViewController::didSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) {
  collectionView.deselectItemAtIndexPath(indexPath, false);
  auto kind = suggestionSection(indexPath.section);
  if (!kind) return;
  const auto& words = wordsOf(*kind);
  if (indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= words.size()) return;
  // A copy, not a reference: recording the word below may change the very list that words refers
  // to.
  const std::string word = words[static_cast<size_t>(indexPath.item)];
  titleView_->resignFirstResponder();
  // The field gets the word before the next two calls, since the history is recorded from the
  // field and result pages are compared with it. The change is not reported, so the search is
  // started by hand and without the delay.
  titleView_->setSearchText(word);
  lx_searchText(word);
  lx_recordHistoryWithText(word);
}

std::optional<CGSize> LXStoreSearchViewController::sizeForItemAtIndexPath(UICollectionView& collectionView,
                                                                          UICollectionViewLayout&, NSIndexPath indexPath) {
  auto kind = suggestionSection(indexPath.section);
  // A previous query takes a full row; a hot word gets a tag as wide as its title needs.
  if (kind == SuggestionSection::Histories)
    return CGSize{collectionView.bounds().size.width, LXStoreSearchHistoryWordCell::kHeight};
  const auto& words = wordsOf(SuggestionSection::HotWords);
  const std::string word = static_cast<size_t>(indexPath.item) < words.size() ? words[static_cast<size_t>(indexPath.item)] : "";
  return CGSize{LXStoreSearchHotWordCell::sizeForTitle(word), LXStoreSearchHotWordCell::kHeight};
}

std::optional<UIEdgeInsets> LXStoreSearchViewController::insetForSectionAtIndex(UICollectionView&,
                                                                                UICollectionViewLayout&, int64_t section) {
  // The insets are top, left, bottom, right: in a view 320 wide the tags get 320 - 13 - 13 = 294 a
  // line. The rows of previous queries reach both edges.
  if (suggestionSection(section) == SuggestionSection::HotWords) return kStoreSearchHotWordInsets;
  return UIEdgeInsets{0, 0, 0, 0};
}

std::optional<double> LXStoreSearchViewController::minimumLineSpacingForSectionAtIndex(UICollectionView&,
                                                                                       UICollectionViewLayout&,
                                                                                       int64_t section) {
  return suggestionSection(section) == SuggestionSection::HotWords ? kStoreSearchHotWordSpacing : 0;
}

std::optional<double> LXStoreSearchViewController::minimumInteritemSpacingForSectionAtIndex(UICollectionView&,
                                                                                            UICollectionViewLayout&,
                                                                                            int64_t section) {
  return suggestionSection(section) == SuggestionSection::HotWords ? kStoreSearchHotWordSpacing : 0;
}

std::optional<CGSize> LXStoreSearchViewController::referenceSizeForFooterInSection(UICollectionView& collectionView,
                                                                                   UICollectionViewLayout&,
                                                                                   int64_t section) {
  // The choice must match viewForSupplementaryElementOfKind, which also gives each section but the
  // histories the hot words' footer; otherwise a footer would get the other one's height.
  const double height = suggestionSection(section) == SuggestionSection::Histories
                            ? LXStoreSearchHistorySectionFooter::kHeight
                            : LXStoreSearchHotSectionFooter::kHeight;
  return CGSize{collectionView.bounds().size.width, height};
}

// --- Navigation ---------------------------------------------------------------------

Ref<UIViewControllerAnimatedTransitioning> LXStoreSearchViewController::lx_navigationControllerAnimationController(
    UINavigationController&, UINavigationControllerOperation operation, UIViewController&, UIViewController&) {
  // The operation fixes the mode, and animate() later picks its direction by it.
  if (operation == UINavigationControllerOperationPush)
    return ZKAnimatedTransitioning::forwardTransitioning<_LXStoreSearchViewController_AnimatedTransitioning>();
  if (operation == UINavigationControllerOperationPop)
    return ZKAnimatedTransitioning::inverseTransitioning<_LXStoreSearchViewController_AnimatedTransitioning>();
  // Null leaves any other operation to the navigation controller's own behaviour.
  return nullptr;
}
