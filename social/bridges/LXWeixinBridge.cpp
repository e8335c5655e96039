/*
 * Builds WeChat messages for works, excerpts, reviews, annotations, chapters, gifts, images and
 * web links, sends them and handles WeChat's answers. Builders combine localised templates with
 * their input, and some return nullptr when a link or key is unacceptable; tweetShareRequest turns
 * the result into a client message. Covers arrive through a callback, so a message sent before
 * that carries the logo. Sign-in runs separately: a random state waits in authorizationState_, and
 * the answer bearing it has its code posted as a notification.
 */
#include "social/bridges/LXWeixinBridge.h"

#include <regex>
#include <vector>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "data/LXWorks.h"
#include "data/LXWorksCover.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringComponents.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/SocialCallbackURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKImageUtilities.h"

namespace {

// The localised format with its "%@"s filled in order; an argument never
// becomes a format itself.
std::string weixinFormatted(const std::string& key, const std::vector<std::string>& arguments) {
  return lx_filledFormat(lx_localizedString(key), arguments);
}

// The test looks at the text so far, so the first part gets no blank in front: "a" and "b" give "a
// b".
std::string joinedWithBlanks(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ' ';
    joined += part;
  }
  return joined;
}

// Fits the image into a square of kThumbnailSide, keeping its proportions. No image gives no
// thumbnail, so callers may pass an absent cover.
Ref<UIImage> weixinThumbnail(const Ref<UIImage>& image) {
  if (!image) return nullptr;
  return zk_aspectFitImageConstrainedToSize(
      image, CGSizeMake(LXWeixinBridge::kThumbnailSide, LXWeixinBridge::kThumbnailSide));
}

// The publisher's web host, where the app's own pages live.
std::string publisherWebHost() {
  // Taken from the store's own link, so it follows whatever base storeWebURLWithPath uses. A link
  // that does not parse gives an empty host, which the caller has to tell from a match.
  std::optional<SocialCallbackURL> base = SocialCallbackURL::parse(LXWorks::storeWebURLWithPath("/"));
  if (!base) return {};
  std::string host = base->host;
  // A port is not part of the host.
  if (size_t colon = host.rfind(':'); colon != std::string::npos) host.resize(colon);
  // Host names ignore case, and sharingRequestForURL lowers its side as well: "Books:8080" and
  // "books" compare equal.
  return SocialCallbackURL::lowercased(host);
}

const std::string* giftText(const Value& gift, const char* key) { return gift[key].stringIf(); }

// Gift keys and annotation UUIDs become link paths as they stand: only
// plain tokens may, so that no key can climb out of its pages.
bool isPlainLinkKey(const std::string* text, bool uuid) {
  if (!text) return false;
  static const std::regex hashPattern("[A-Za-z0-9]{1,64}");
  static const std::regex uuidPattern("[0-9A-Fa-f-]{1,64}");
  // The match must cover the whole text, so "a/b", an empty key and one of 65 characters all fail.
  // The UUID pattern checks only characters and length, not how the hyphens group them.
  return std::regex_match(*text, uuid ? uuidPattern : hashPattern);
}

// The logo stands in for the cover until it comes; `weakly`, the cover is
// for a request its caller still holds, else the load keeps the request.
Ref<LXWeixinShareRequest> withLogoThenCover(const std::string& coverURL, bool weakly) {
  auto request = std::make_shared<LXWeixinShareRequest>();
  request->thumbnail = UIImage::imageNamed("ic_logo_about");
  // Without a cover link the logo stays for good.
  if (coverURL.empty()) return request;
  Ref<NSURL> url = NSURL::URLWithString(coverURL);
  if (weakly) {
    Weak<LXWeixinShareRequest> weak = request;
    lx_loadCoverImageWithURL(url, [weak](Ref<UIImage> cover) {
      // The cover is dropped when the request is gone, and a load that brings no image leaves the
      // logo in place.
      if (Ref<LXWeixinShareRequest> kept = weak.lock(); kept && cover) kept->thumbnail = weixinThumbnail(cover);
    });
  } else {
    lx_loadCoverImageWithURL(url, [request](Ref<UIImage> cover) {
      if (cover) request->thumbnail = weixinThumbnail(cover);
    });
  }
  return request;
}

}  // namespace

// Cuts between composed characters, so an accent or a joined emoji is not split, and counts the
// ellipsis within the limit. With a limit of 5, "abcd" stays whole, while "abcde" already reaches
// the limit and becomes "abcd…". A limit of 0 means no cutting.
std::string lx_weixinCutComposed(const std::string& text, uint64_t limit) {
  if (limit == 0 || !zk_isNumberOfComposedCharacterSequencesAtLeast(text, limit)) return text;
  std::string cut;
  for (const std::string& character : zk_firstComponents(text, ZKStringComponentKind::ComposedCharacterSequences,
                                                          limit - 1)) {
    cut += character;
  }
  return cut + "\u2026";
}

// Takes whole composed characters while their UTF-16 length fits, and adds no ellipsis. For "a😀b"
// and 2 units, "a" uses 1 and the emoji would bring it to 3, so the result is "a"; with 3 units it
// is "a😀".
std::string lx_weixinPrefixWithinUTF16Units(const std::string& text, uint64_t units) {
  std::string prefix;
  uint64_t used = 0;
  // No composed character is shorter than one unit, so `units` of them are enough to look at.
  for (const std::string& character : zk_firstComponents(text, ZKStringComponentKind::ComposedCharacterSequences,
                                                          units)) {
    used += utf16Length(character);
    // Stops at the first character that does not fit; a shorter one further on must not be pulled
    // forward.
    if (used > units) break;
    prefix += character;
  }
  return prefix;
}

LXWeixinBridge::LXWeixinBridge(WeChatClient& client) : client_(client) {}

void LXWeixinBridge::registerApp() {
  LXWeixinShareManager::registerApp();
  client_.registerApp(kLXWeixinAppID);
}

bool LXWeixinBridge::isWeixinInstalled() const { return client_.isWeChatInstalled(); }

bool LXWeixinBridge::handleOpenURL(const std::string& url) { return client_.handleOpenURL(url, *this); }

void LXWeixinBridge::sendAuthenticationRequestFromViewController(UIViewController* from) {
  // Each call replaces the state, so an answer to an earlier sign-in no longer counts. If no state
  // can be made, the field is left empty and onWeChatResponse accepts no sign-in at all.
  authorizationState_ = SocialCallbackURL::makeState();
  if (authorizationState_.empty()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "WeChat sign-in not started: no randomness for its state");
    return;
  }
  client_.sendAuthRequest({kAuthorizationScope, authorizationState_}, from);
}

Ref<LXWeixinShareRequest> LXWeixinBridge::underlineRequest(const LXWeixinWorks& works, const std::string& content,
                                                           const std::optional<std::string>& abstract) {
  Ref<LXWeixinShareRequest> request = withLogoThenCover(works.coverURL, false);
  // The title reads as the filled template, a colon and the excerpt. The excerpt is appended after
  // the filling, so a "%@" in it stays plain text.
  request->wxReq.title = weixinFormatted("Taken from <%@>", {works.title}) + ":" + content;
  if (abstract) request->wxReq.description = lx_weixinPrefixWithinUTF16Units(*abstract, kDescriptionUnits);
  request->wxReq.webpageURL = works.webpageURL;
  return request;
}

// Sets an image and no link: tweetShareRequest sends the picture itself whenever there is one. The
// result goes through tweetRequest, which wraps it.
LXWeixinRequest LXWeixinBridge::illusRequest(const Ref<UIImage>& illus, const std::string& worksTitle) {
  LXWeixinRequest request;
  request.title = weixinFormatted("I shared illus from <%@>", {worksTitle});
  request.image = illus;
  return request;
}

// Accepts http and https links only; other schemes and text that does not parse give nullptr,
// which tweetShareRequest takes as nothing to send.
Ref<LXWeixinShareRequest> LXWeixinBridge::sharingRequestForURL(const std::string& url,
                                                               const std::optional<std::string>& title,
                                                               const std::optional<std::string>& description,
                                                               const Ref<UIImage>& image) {
  std::optional<SocialCallbackURL> parsed = SocialCallbackURL::parse(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
    HVKLogger::sharedLogger()->logWithLevel(4, "WeChat message not built: not a web address");
    return nullptr;
  }
  auto request = std::make_shared<LXWeixinShareRequest>();
  // Only an absent title gets the default; one that is present but empty is kept.
  request->wxReq.title = title.value_or(lx_localizedString("A URL has been shared."));
  request->wxReq.description = description.value_or("");
  // The link goes out exactly as given; the parsed form serves only for the checks.
  request->wxReq.webpageURL = url;
  if (image) {
    request->thumbnail = weixinThumbnail(image);
  } else {
    std::string host = parsed->host;
    if (size_t colon = host.rfind(':'); colon != std::string::npos) host.resize(colon);
    // The empty test matters because publisherWebHost() is empty when its own link does not parse,
    // and two empty hosts would otherwise match. Links to other hosts get no thumbnail.
    if (!host.empty() && SocialCallbackURL::lowercased(host) == publisherWebHost()) {
      request->thumbnail = UIImage::imageNamed("ic_logo_about");
    }
  }
  return request;
}

Ref<LXWeixinShareRequest> LXWeixinBridge::sharingRequestForCompositeChapter(
    uint64_t chapterID, const std::string& chapterTitle, const std::string& chapterAuthor,
    const std::string& chapterAbstract, uint64_t columnID, const std::string& publicationTitle,
    const Ref<UIImage>& publicationCoverImage, bool publicationIsSerial) {
  auto request = std::make_shared<LXWeixinShareRequest>();
  // Whether the publication is a serial picks the template instead of filling a placeholder. The
  // arguments below must keep the order in which the key names them.
  const std::string key = publicationIsSerial
                              ? "wechat-sharing-manager.composite-chapter-template[chapterTitle=%@, chapterAuthor=%@, "
                                "publicationTitle=%@, publicationIsSerial=YES]"
                              : "wechat-sharing-manager.composite-chapter-template[chapterTitle=%@, chapterAuthor=%@, "
                                "publicationTitle=%@, publicationIsSerial=NO]";
  request->wxReq.title = weixinFormatted(key, {chapterTitle, chapterAuthor, publicationTitle});
  request->wxReq.description = lx_weixinCutComposed(chapterAbstract, kChapterAbstractLimit);
  // Column 12 and chapter 34 give "/reader/column/12/chapter/34/".
  request->wxReq.webpageURL = LXWorks::storeWebURLWithPath("/reader/column/" + std::to_string(columnID) +
                                                           "/chapter/" + std::to_string(chapterID) + "/");
  // There is no logo to fall back on here: without a cover image the message has no thumbnail.
  request->thumbnail = weixinThumbnail(publicationCoverImage);
  return request;
}

// Builds the message for a pack of gifts or a single one. The link key is the one field it cannot
// do without: "hash_code" for a pack, "uuid" for a single gift, each checked against its own
// pattern. The rest has fallbacks: absent title, author or translator is left out, the alias gets
// a default, the giver and message become empty, and a quantity that is not a number counts as 0.
Ref<LXWeixinShareRequest> LXWeixinBridge::sharingRequestForGiftPack(bool giftPack, const Value& giftInfo) {
  const std::string* key = giftText(giftInfo, giftPack ? "hash_code" : "uuid");
  if (!isPlainLinkKey(key, !giftPack)) {
    HVKLogger::sharedLogger()->logWithLevel(4, "WeChat gift message not built: the gift has no valid %s",
                                            giftPack ? "hash_code" : "uuid");
    return nullptr;
  }
  const Value& works = giftInfo["works"];
  std::vector<std::string> parts;
  if (const std::string* title = giftText(works, "title"); title && !title->empty()) {
    parts.push_back(weixinFormatted(
        "wechat-sharing-manager.publication-template[publicationTitle=%@, publicationSubtitle=nil]", {*title}));
  }
  if (const std::string* author = giftText(works, "author"); author && !author->empty()) {
    parts.push_back(weixinFormatted("wechat-sharing-manager.publication-template[publicationAuthor=%@]", {*author}));
  }
  if (const std::string* translator = giftText(works, "translator"); translator && !translator->empty()) {
    parts.push_back(
        weixinFormatted("wechat-sharing-manager.publication-template[publicationTranslator=%@]", {*translator}));
  }
  // The suffix is added whatever else is missing, so the composed title has at least this part to
  // build on.
  parts.push_back(lx_localizedString("wechat-sharing-manager.publication-template$suffix"));
  const std::string composedTitle = joinedWithBlanks(parts);
  const std::string* alias = giftText(giftInfo["event"], "gift_alias");
  const std::string aliasText =
      alias && !alias->empty() ? *alias : lx_localizedString("wechat-sharing-manager.gift.default-alias");
  const std::string* giver = giftText(giftInfo["giver"], "name");
  const std::string giverText = giver ? *giver : "";

  auto request = std::make_shared<LXWeixinShareRequest>();
  if (giftPack) {
    const Value& quantity = giftInfo["quantity"];
    const std::string count = quantity.isNumber() ? std::to_string(quantity.asInt64()) : "0";
    // The arguments follow the key's order: sender, alias, composed title, quantity. The composed
    // title is already filled and goes in as an argument, so a "%@" within a work's title is not
    // filled again.
    request->wxReq.title = weixinFormatted(
        "wechat-sharing-manager.gift.title[giftPack=YES, publicationGiftSender=%@, publicationGiftAlias=%@, "
        "composedPublicationTitle=%@, giftPackQuantityNumber=%@]",
        {giverText, aliasText, composedTitle, count});
    // A pack with the key "Ab12" gives "/gift/pack/Ab12"; a single gift's link leaves out "pack/".
    request->wxReq.webpageURL = LXWorks::storeWebURLWithPath("/gift/pack/" + *key);
    request->thumbnail = UIImage::imageNamed("share_wechat_gift_pack");
  } else {
    request->wxReq.title = weixinFormatted(
        "wechat-sharing-manager.gift.title[giftPack=NO, publicationGiftSender=%@, publicationGiftAlias=%@, "
        "composedPublicationTitle=%@]",
        {giverText, aliasText, composedTitle});
    request->wxReq.webpageURL = LXWorks::storeWebURLWithPath("/gift/" + *key);
    request->thumbnail = UIImage::imageNamed("share_wechat_gift");
  }
  const std::string* message = giftInfo["message"].stringIf();
  request->wxReq.description = message ? *message : "";
  return request;
}

// Composes the title from the parts the work has, each with its own template, joined by blanks in
// the order title, author, translator, publisher, suffix. A work with only a title and an author
// yields those two and the suffix. An absent abstract leaves the description unset here.
Ref<LXWeixinShareRequest> LXWeixinBridge::worksRequest(const LXWeixinWorks& works,
                                                       const std::optional<std::string>& abstract) {
  Ref<LXWeixinShareRequest> request = withLogoThenCover(works.coverURL, false);
  if (abstract) request->wxReq.description = lx_weixinPrefixWithinUTF16Units(*abstract, kDescriptionUnits);
  std::vector<std::string> parts;
  if (!works.title.empty()) {
    // The subtitle shares a template with the title, so it appears only when there is a title too.
    parts.push_back(works.subtitle.empty()
                        ? weixinFormatted(
                              "wechat-sharing-manager.publication-template[publicationTitle=%@, publicationSubtitle=nil]",
                              {works.title})
                        : weixinFormatted(
                              "wechat-sharing-manager.publication-template[publicationTitle=%@, publicationSubtitle=%@]",
                              {works.title, works.subtitle}));
  }
  if (!works.author.empty())
    parts.push_back(weixinFormatted("wechat-sharing-manager.publication-template[publicationAuthor=%@]", {works.author}));
  if (!works.translator.empty()) {
    parts.push_back(
        weixinFormatted("wechat-sharing-manager.publication-template[publicationTranslator=%@]", {works.translator}));
  }
  if (!works.publisher.empty()) {
    parts.push_back(
        weixinFormatted("wechat-sharing-manager.publication-template[publicationPublisher=%@]", {works.publisher}));
  }
  parts.push_back(lx_localizedString("wechat-sharing-manager.publication-template$suffix"));
  request->wxReq.title = joinedWithBlanks(parts);
  request->wxReq.webpageURL = works.webpageURL;
  return request;
}

Ref<LXWeixinShareRequest> LXWeixinBridge::reviewRequest(const LXWeixinWorks& works, const LXWeixinReview& review) {
  Ref<LXWeixinShareRequest> request = withLogoThenCover(works.coverURL, false);
  request->wxReq.title = weixinFormatted("%@'s review of <%@>", {review.authorName, works.title});
  // A long review is cut at the unit limit without an ellipsis, unlike the texts of an annotation.
  request->wxReq.description = lx_weixinPrefixWithinUTF16Units(review.content, kDescriptionUnits);
  // Review 7 gives "/rating/7/".
  request->wxReq.webpageURL = LXWorks::storeWebURLWithPath("/rating/" + std::to_string(review.reviewID) + "/");
  return request;
}

Ref<LXWeixinShareRequest> LXWeixinBridge::annotationRequest(const LXWeixinAnnotation& annotation,
                                                            const LXWeixinWorks& works) {
  // A UUID becomes a link path: only a plain one may.
  if (!annotation.annotationID && !isPlainLinkKey(&annotation.UUID, true)) {
    HVKLogger::sharedLogger()->logWithLevel(4, "WeChat annotation message not built: the annotation has no valid UUID");
    return nullptr;
  }
  // The load does not hold this request: the caller must keep it until the cover arrives, or the
  // cover is lost.
  Ref<LXWeixinShareRequest> request = withLogoThenCover(works.coverURL, true);
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  // The name is that of the app's current user, not one read from the annotation; with no user it
  // is empty.
  request->wxReq.title = weixinFormatted("%@'s annotation for “%@”", {user ? user->name() : "", works.title});
  // Note and quoted content are cut separately, so a long note cannot push the content out.
  request->wxReq.description =
      weixinFormatted("%@ “%@”", {lx_weixinCutComposed(annotation.note.value_or(""), kAnnotationTextLimit),
                                 lx_weixinCutComposed(annotation.content, kAnnotationTextLimit)});
  // ID 42 gives "/annotation/42/", whatever the UUID holds.
  const std::string key = annotation.annotationID ? std::to_string(annotation.annotationID) : annotation.UUID;
  request->wxReq.webpageURL = LXWorks::storeWebURLWithPath("/annotation/" + key + "/");
  return request;
}

void LXWeixinBridge::tweetRequest(const LXWeixinRequest& request, uint64_t destination) {
  tweetShareRequest(std::make_shared<LXWeixinShareRequest>(request), destination);
}

// Copies the request into a client message and sends it. A null request is ignored, so a builder's
// result can be passed on without a test.
void LXWeixinBridge::tweetShareRequest(const Ref<LXWeixinShareRequest>& request, uint64_t destination) {
  if (!request) return;
  // The base class is told before the send, so it hears of the request even when WeChat does not
  // take it.
  LXWeixinShareManager::tweetRequest(request->wxReq, destination);
  WeChatSendMessageRequest message;
  message.message.title = request->wxReq.title;
  message.message.description = request->wxReq.description;
  // The thumbnail is taken as it is now; a cover that loads later changes the request but not this
  // message.
  message.message.thumbnail = request->thumbnail;
  // A message carries either the image or the link. The image wins, and the link is then left out.
  if (request->wxReq.image) {
    message.message.imageData = UIImagePNGRepresentation(request->wxReq.image);
  } else {
    message.message.webpageURL = request->wxReq.webpageURL;
  }
  // Any destination other than Moments goes to a chat.
  message.scene = destination == kDestinationMoments ? WeChatSceneTimeline : WeChatSceneSession;
  // A failed send is only logged; the caller gets no result.
  if (!client_.sendRequest(message)) {
    HVKLogger::sharedLogger()->logWithLevel(4, "WeChat message not sent: WeChat is not there");
  }
}

// Handles two kinds of answer: the outcome of a share, which at most shows a HUD, and otherwise
// the answer to a sign-in, which must carry the pending state.
void LXWeixinBridge::onWeChatResponse(const WeChatResponse& response) {
  if (response.kind == WeChatResponse::Kind::SendMessage) {
    // A failed or cancelled share says nothing: the user saw WeChat's own answer.
    if (response.errorCode == 0) {
      LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Share succeeded"), ZKThemeStyleLight);
    }
    return;
  }
  // Any app can open our scheme: only the code for our own pending sign-in counts.
  if (response.code.empty() || authorizationState_.empty() || response.state != authorizationState_) {
    HVKLogger::sharedLogger()->logWithLevel(4, "WeChat sign-in answer ignored: no sign-in waits for its state");
    return;
  }
  // Cleared before the notification goes out, so the same answer counts only once. It also lets an
  // observer start a new sign-in at once without its fresh state being wiped here.
  authorizationState_.clear();
  NSNotificationCenter::defaultCenter()->postNotificationName(
      LXWeChatManagerDidReceiveAuthenticationTokenNotification, selfAs<NSObject>(),
      Value::dictionary({{LXWeChatManagerAuthenticationTokenUserInfoKey, Value(response.code)}}));
}
