#pragma once

#include <optional>
#include <string>

#include "data/LXDecimalNumber.h"
#include "platform/foundation/Date.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "reader/core/requests/LXReaderBuiltinRequests.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"
#include "ui/controls/LXReaderBorderedButton.h"
#include "ui/controls/ZKSeparatorView.h"

class LXReaderNotPurchasedPageView;

// Both methods optional; the capability answers say which one the delegate has.
class LXReaderNotPurchasedPageViewDelegate {
 public:
  virtual ~LXReaderNotPurchasedPageViewDelegate() = default;
  virtual bool implementsDidInitiateDownloadingPurchasable() const { return true; }
  virtual bool implementsDidPurchasePurchasable() const { return true; }
  // The chapter turned out readable (bought already, or free): download it.
  virtual void readerNotPurchasedPageViewDidInitiateDownloadingPurchasable(LXReaderNotPurchasedPageView& /*page*/,
                                                                           LXReaderQorPurchasable& /*purchasable*/) {}
  // The user asked to buy the publication or the chapter.
  virtual void readerNotPurchasedPageViewDidPurchasePurchasable(LXReaderNotPurchasedPageView& /*page*/,
                                                                LXReaderQorPurchasable& /*purchasable*/) {}
};

// A chapter that is not bought (a serial's, or a book's past its free part):
// its title, date and abstract, the notice that it must be bought, and
// purchase buttons for the whole publication and the chapter (a serial's
// only), priced in credits after the coin glyph. Shows a spinner until the
// chapter's merchant information has arrived.
class LXReaderNotPurchasedPageView : public LXReaderPlaceholderPageView,
                                     public LXReaderChapterMerchantInformationRetrievingRequestObserver {
 public:
  static constexpr const char* kClassName = "LXReaderNotPurchasedPageView";

  explicit LXReaderNotPurchasedPageView(std::string reuseIdentifier = {});
  ~LXReaderNotPurchasedPageView() override;
  std::string className() const override { return kClassName; }

  Ref<LXReaderNotPurchasedPageViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderNotPurchasedPageViewDelegate>& delegate);

  const std::optional<std::string>& chapterTitle() const { return chapterTitle_; }
  const std::optional<Date>& chapterPublicationDate() const { return chapterPublicationDate_; }
  const std::optional<std::string>& chapterAbstract() const { return chapterAbstract_; }
  const std::optional<LXDecimalNumber>& publicationPrice() const { return publicationPrice_; }
  const std::optional<LXDecimalNumber>& chapterPrice() const { return chapterPrice_; }

  // Whether the spinner turns (nothing else is shown then).
  bool isLoading() const;
  void setLoading(bool loading);

  // "…" for a missing or not-a-number price, else two fraction digits.
  static std::string stringForPrice(const std::optional<LXDecimalNumber>& price);
  static std::string stringForPublicationDate(Date date);

  void readerRequestDidRetrieveChapterMerchantInformation(
      LXReaderChapterMerchantInformationRetrievingRequest& request) override;
  void readerRequestDidFailToRetrieveChapterMerchantInformation(
      LXReaderChapterMerchantInformationRetrievingRequest& request) override;

  void prepareForReuse() override;
  Value valueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

  const Ref<UILabel>& abstractLabel() const { return abstractLabel_; }
  const Ref<UILabel>& informationLabel() const { return informationLabel_; }
  const Ref<UIActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  const Ref<ZKSeparatorView>& horizontalSeparatorView() const { return horizontalSeparatorView_; }
  const Ref<LXReaderBorderedButton>& publicationPurchaseButton() const { return publicationPurchaseButton_; }
  const Ref<LXReaderBorderedButton>& chapterPurchaseButton() const { return chapterPurchaseButton_; }

 protected:
  void willChangeToContext(const Ref<LXReaderContext>& context) override;
  void didChangeToContext() override;
  void updateAppearanceForStyle(uint64_t style) override;
  void updatePageConstraints() override;
  // The request for the chapter's merchant information; the real one by default.
  virtual Ref<LXReaderChapterMerchantInformationRetrievingRequest> makeMerchantInformationRequest(
      const Ref<LXReaderContext>& context, const Ref<LXChapter>& chapter);

 private:
  void detachRequest();
  void resetAbstractText();
  void resetButtonTitles();
  Ref<NSAttributedString> buttonTitle(const std::string& prefixKey, const std::optional<LXDecimalNumber>& price,
                                      const Ref<LXReaderBorderedButton>& button) const;
  void didClickPublicationPurchaseButton();
  void didClickChapterPurchaseButton();

  Weak<LXReaderNotPurchasedPageViewDelegate> delegate_;
  bool delegateDidInitiateDownloadingPurchasable_ = false;
  bool delegateDidPurchasePurchasable_ = false;

  std::optional<std::string> chapterTitle_;
  std::optional<Date> chapterPublicationDate_;
  std::optional<std::string> chapterAbstract_;
  std::optional<LXDecimalNumber> publicationPrice_;
  std::optional<LXDecimalNumber> chapterPrice_;

  Ref<UILabel> abstractLabel_;
  Ref<UILabel> informationLabel_;
  Ref<UIActivityIndicatorView> activityIndicatorView_;
  Ref<ZKSeparatorView> horizontalSeparatorView_;
  Ref<LXReaderBorderedButton> publicationPurchaseButton_;
  Ref<LXReaderBorderedButton> chapterPurchaseButton_;

  Ref<LXReaderChapterMerchantInformationRetrievingRequest> request_;
};
