// The account service's profile updates: a new nickname from a form POST, a
// new avatar from a multipart POST (stored and served from memory), each with
// the bearer token of a signed-in account.
#include <httplib.h>

#include <string>

#include "foundation/DisplayNameText.h"
#include "tools/publisher/PublisherReplies.h"
#include "tools/publisher/PublisherServer.h"

using publisher::fail;
using publisher::reply;

namespace {

constexpr const char* kProfileUpdatePath = "/account/update_profile";
constexpr const char* kAvatarUpdatePath = "/account/update_avatar";
// The full path under this prefix is also the key in avatarFiles_, so a GET looks its request path
// up directly.
constexpr const char* kAvatarFilePrefix = "/account/avatars/";
// 20 MiB, that is 20,971,520 bytes.
constexpr size_t kMaximumAvatarSize = size_t(20) << 20;

// A JPEG starts with the bytes FF D8 and goes on with another marker, which starts with FF. The
// casts are needed where char is signed, as a plain char would not equal 0xFF.
bool looksLikeJPEG(const std::string& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

}  // namespace

// Returns false for paths it does not serve, so that the caller can go on; refusals return true
// through the comma operator. Avatars are served without a token, whereas both updates pass the
// token checks below. It takes mutex_ itself before touching the shared maps.
bool PublisherServer::serveAccountUpdate(const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  if (path.rfind(kAvatarFilePrefix, 0) == 0) {
    if (request.method != "GET" && request.method != "HEAD") return false;
    std::lock_guard lock(mutex_);
    auto found = avatarFiles_.find(path);
    if (found == avatarFiles_.end()) return reply(response, 404, Value::dictionary({{"message", "no such avatar"}})), true;
    response.set_content(found->second, "image/jpeg");
    return true;
  }
  if (path != kProfileUpdatePath && path != kAvatarUpdatePath) return false;
  if (request.method != "POST") return reply(response, 405, Value::dictionary({{"message", "POST only"}})), true;

  std::lock_guard lock(mutex_);
  const std::string header = request.get_header_value("Authorization");
  // The order decides which code the client sees: a missing header or unknown token gives 103, a
  // revoked token its own code even if it has expired too, and a merely expired one 106. The 7 is
  // the length of "Bearer ".
  if (header.rfind("Bearer ", 0) != 0) return fail(response, 103, "authorisation required"), true;
  auto token = accessTokens_.find(header.substr(7));
  if (token == accessTokens_.end()) return fail(response, 103, "authorisation withdrawn"), true;
  if (token->second.revokedCode) return fail(response, token->second.revokedCode, "authorisation withdrawn"), true;
  if (token->second.expired) return fail(response, 106, "access token expired"), true;
  auto user = users_.find(token->second.userID);
  // A working token is not enough: its user must exist and be of type 1.
  if (user == users_.end() || user->second->type != 1) return fail(response, 103, "an account is required"), true;

  if (path == kProfileUpdatePath) {
    if (!request.has_param("name")) return fail(response, 125, "a name is required"), true;
    const std::string name = request.get_param_value("name");
    if (name.empty()) return fail(response, 125, "a name is required"), true;
    // size() counts bytes, so ten Chinese characters in UTF-8 count as 30.
    if (name.size() > kMaximumDisplayNameLength)
      return fail(response, kDisplayNameTooLongCode, kDisplayNameTooLongMessage), true;
    // Controls and direction overrides would reorder or break every text the name is shown in.
    if (!isAcceptableDisplayName(name))
      return fail(response, kUnacceptableDisplayNameCode, kUnacceptableDisplayNameMessage), true;
    user->second->name = name;
    reply(response, 200, Value::dictionary({{"id", user->second->id}, {"name", name}}));
    return true;
  }
  if (!request.is_multipart_form_data() || !request.has_file("avatar"))
    return fail(response, 125, "an avatar part is required"), true;
  const httplib::MultipartFormData part = request.get_file_value("avatar");
  if (part.content.size() > kMaximumAvatarSize) return fail(response, 1003, "the image is too large"), true;
  // The declared type and the first bytes must both say JPEG, because the file is later served as
  // "image/jpeg".
  if (part.content_type != "image/jpeg" || !looksLikeJPEG(part.content))
    return fail(response, 1008, "the image format is unknown"), true;
  // This function only adds files, so the count gives a fresh number: user 12 with three files
  // stored gets "/account/avatars/12-4.jpeg". Earlier avatars stay available at their old paths.
  const std::string served = std::string(kAvatarFilePrefix) + std::to_string(user->second->id) + "-" +
                             std::to_string(avatarFiles_.size() + 1) + ".jpeg";
  avatarFiles_[served] = part.content;
  // Stored without the host; the reply puts baseURL() in front.
  user->second->avatarPath = served;
  reply(response, 200, Value::dictionary({{"id", user->second->id}, {"avatar", baseURL() + served}}));
  return true;
}
