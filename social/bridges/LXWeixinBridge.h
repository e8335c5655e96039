#pragma once

#include <optional>
#include <string>

#include "app/LXNeighbours.h"
#include "platform/uikit/WeChatClient.h"

inline constexpr const char* LXWeChatManagerDidReceiveAuthenticationTokenNotification =
    "LXWeChatManagerDidReceiveAuthenticationTokenNotification";
inline constexpr const char* LXWeChatManagerAuthenticationTokenUserInfoKey =
    "LXWeChatManagerAuthenticationTokenUserInfoKey";

// The app's contact with WeChat over the WeChat client: registration, the
// messages of everything the app shares, sending them to a chat or the
// moments, and the WeChat sign-in. Registered under
// LXWeixinShareManager::kClassName. Main thread only.
class LXWeixinBridge : public LXWeixinShareManager, public WeChatClientDelegate {
 public:
  static constexpr const char* kAuthorizationScope = "snsapi_userinfo";
  // Thumbnails are fitted into this square.
  static constexpr double kThumbnailSide = 200;
  static constexpr uint64_t kChapterAbstractLimit = 200;
  static constexpr uint64_t kAnnotationTextLimit = 100;
  // The plain-text descriptions of WeChat cards, in UTF-16 units.
  static constexpr uint64_t kDescriptionUnits = 50;

  explicit LXWeixinBridge(WeChatClient& client = WeChatClient::shared());

  void registerApp() override;
  bool isWeixinInstalled() const override;
  bool handleOpenURL(const std::string& url) override;
  // Sends a sign-in request with a fresh random state; only a code that comes
  // back with that state is posted.
  void sendAuthenticationRequestFromViewController(UIViewController* from) override;

  // The logo, then the works' cover, as the thumbnail.
  Ref<LXWeixinShareRequest> underlineRequest(const LXWeixinWorks& works, const std::string& content,
                                             const std::optional<std::string>& abstract) override;
  LXWeixinRequest illusRequest(const Ref<UIImage>& illus, const std::string& worksTitle) override;
  // URL messages are built for http(s) addresses only.
  Ref<LXWeixinShareRequest> sharingRequestForURL(const std::string& url, const std::optional<std::string>& title,
                                                 const std::optional<std::string>& description,
                                                 const Ref<UIImage>& image) override;
  Ref<LXWeixinShareRequest> sharingRequestForCompositeChapter(uint64_t chapterID, const std::string& chapterTitle,
                                                              const std::string& chapterAuthor,
                                                              const std::string& chapterAbstract, uint64_t columnID,
                                                              const std::string& publicationTitle,
                                                              const Ref<UIImage>& publicationCoverImage,
                                                              bool publicationIsSerial) override;
  Ref<LXWeixinShareRequest> sharingRequestForGiftPack(bool giftPack, const Value& giftInfo) override;
  // The logo is the thumbnail until the works' cover arrives; the request
  // waits for it, except an annotation's, which takes it only while its
  // caller still holds it.
  Ref<LXWeixinShareRequest> worksRequest(const LXWeixinWorks& works, const std::optional<std::string>& abstract) override;
  Ref<LXWeixinShareRequest> reviewRequest(const LXWeixinWorks& works, const LXWeixinReview& review) override;
  // nullptr for an annotation without a server id whose UUID is no plain UUID.
  Ref<LXWeixinShareRequest> annotationRequest(const LXWeixinAnnotation& annotation,
                                              const LXWeixinWorks& works) override;

  // Scene 1 (moments) for kDestinationMoments, else 0 (a chat).
  void tweetRequest(const LXWeixinRequest& request, uint64_t destination) override;
  void tweetShareRequest(const Ref<LXWeixinShareRequest>& request, uint64_t destination) override;

  void onWeChatResponse(const WeChatResponse& response) override;

 private:
  WeChatClient& client_;
  std::string authorizationState_;
};

// The first `limit` composed characters, or, when there are more, the first
// limit - 1 and "…".
std::string lx_weixinCutComposed(const std::string& text, uint64_t limit);
// The longest prefix of whole composed characters within `units` UTF-16 units.
std::string lx_weixinPrefixWithinUTF16Units(const std::string& text, uint64_t units);
