/*
 * Chooses between English and Chinese and translates by looking up the English text itself as the
 * key. pageLanguage turns a request's header into "zh-Hans" or "en", and the other three public
 * functions compare against exactly that "zh-Hans". Pages and formats draw on one table and
 * messages on another. A message that already has its values filled in is matched back against the
 * patterns to recover them, then rebuilt in Chinese. Text without an entry comes out in English.
 */
#include "tools/publisher/PageLanguage.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace publisher {

namespace {

// The server's pages in Chinese, by their English.
const std::map<std::string, std::string, std::less<>>& chineseTexts() {
  // Built once, on the first call. Keys must equal the English byte for byte: "Sign up" and "Sign
  // Up" are two entries, as are "Unknown app" with and without its full stop. A translation must
  // keep its "%@" marks in the order of the English, because they are filled by turn: in "Chapter
  // %@ of column %@." the chapter comes first.
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"Sign up", "注册"},
      {"Sign in", "登录"},
      {"Create an account", "创建账号"},
      {"User name", "用户名"},
      {"Password", "密码"},
      {"Sign Up", "注册"},
      {"Already registered?", "已有账号？"},
      {"Reset your password", "重置密码"},
      {"Email", "电子邮箱"},
      {"Send a reset link", "发送重置链接"},
      {"Remembered it?", "想起来了？"},
      {"The server cannot be reached.", "无法连接服务器。"},
      {"Registration failed.", "注册失败。"},
      {"A user name needs a letter or a digit.", "用户名须含有字母或数字。"},
      {"Sign in with your user name and password in the app.", "请在应用中用用户名和密码登录。"},
      {"Unknown app", "未知应用"},
      {"Unknown app.", "未知应用。"},
      {"What's New", "新功能"},
      {"Version", "版本"},
      {"Pages keep their place when the text size changes.", "调整字号时，页面保持原来的位置。"},
      {"Downloads that stall now say so on the shelf.", "下载停滞时，书架上会显示出来。"},
      // The publisher's own pages in the web reader and the in-app browser.
      {"Not signed in", "未登录"},
      {"Not signed in.", "未登录。"},
      {"Sign in to read this chapter.", "登录后阅读本章。"},
      {"Column %@", "专栏 %@"},
      {"Chapter %@", "第 %@ 章"},
      {"Chapter %@ of column %@.", "第 %@ 章，专栏 %@。"},
      {"The text of chapter %@ of column %@.", "这是第 %@ 章的正文（专栏 %@）。"},
      {"You own this chapter.", "你已拥有本章。"},
      {"Buy", "购买"},
      {"Next chapter", "下一章"},
      {"Talk about this column", "讨论本专栏"},
      {"Topic %@", "话题 %@"},
      {"Topic %@ of the publisher.", "出版方的话题 %@。"},
      {"Signed in as user %@.", "已登录为用户 %@。"},
      {"Share", "分享"},
      {"Unknown client", "未知客户端"},
      {"Unknown client.", "未知客户端。"},
      {"Refused", "已拒绝"},
      {"That address is not on this host.", "该地址不在本站。"},
  };
  return texts;
}

// The server's messages in Chinese, by their English; "%@" stands for what
// a message names.
const std::map<std::string, std::string, std::less<>>& chineseMessages() {
  // std::less<> lets find take a string_view without building a string. Rewording a message
  // elsewhere in the server without changing its key here makes it appear in English.
  static const std::map<std::string, std::string, std::less<>> messages = {
      // What the app's registration and reset pages show of a refusal.
      {"the user name is taken", "用户名已被占用"},
      {"user name and password are required", "请填写用户名和密码"},
      {"the user name or password is too long", "用户名或密码太长"},
      {"a JSON object is required", "请求的格式不对"},
      {"an email address is required", "请填写电子邮箱地址"},
      {"If the address is registered, a reset link is on its way.", "如果该地址已注册，重置链接正在发送。"},
      // Coupons, gifts and the cart, as the app's status bubble shows them.
      {"No coupon has the code %@", "没有兑换码为 %@ 的优惠券"},
      {"This code has expired", "该兑换码已过期"},
      {"This code has already been redeemed", "该兑换码已被兑换"},
      {"This code's book is no longer offered", "该兑换码对应的书已下架"},
      {"“%@” is in your library already", "《%@》已在你的书库中"},
      {"This works is in your cart already.", "该作品已在购物车中。"},
      {"You gave this gift: send its link to a friend", "这是你送出的礼物：把链接发给朋友吧"},
      {"You have taken this gift already", "你已领取过这份礼物"},
      {"Every copy of this gift has been taken", "这份礼物已被领完"},
      {"This book is in your library already: leave the copy to a friend", "这本书已在你的书库中：把这份留给朋友吧"},
      {"Only the giver changes a gift's message", "只有送礼人可以修改礼物留言"},
      {"not enough credit", "余额不足"},
      {"already owned", "已购买"},
      {"this works is not for sale", "该作品不出售"},
      {"the price is not the amount shown", "价格已变动"},
      {"the gift event has fewer copies left", "活动礼物的剩余份数不足"},
      {"this purchase was given up", "这次购买已取消"},
      {"the anonymous user's money went to another account", "匿名用户的余额已转入另一个账号"},
  };
  return messages;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// `text` read against `pattern` ("No coupon has the code %@"): what stands
// for each "%@", in turn; nullopt when it does not match.
std::optional<std::vector<std::string_view>> matchedValues(std::string_view pattern, std::string_view text) {
  // The values are views into `text`, so they hold only as long as it does.
  std::vector<std::string_view> values;
  size_t mark = pattern.find("%@");
  // Without a mark the pattern has to equal the whole text; a match then gives an empty list,
  // which differs from nullopt.
  if (mark == std::string_view::npos) return pattern == text ? std::optional(values) : std::nullopt;
  // The text before the first mark must agree. In "No coupon has the code %@" the mark is at 23,
  // so the first 23 characters are compared and "No coupon has the code X7" leaves "X7" as the
  // value.
  if (text.substr(0, mark) != pattern.substr(0, mark)) return std::nullopt;
  pattern.remove_prefix(mark + 2);
  text.remove_prefix(mark);
  while (true) {
    mark = pattern.find("%@");
    // The fixed text between this mark and the next one, or the rest of the pattern when no mark
    // follows.
    const std::string_view literal = pattern.substr(0, mark);
    if (mark == std::string_view::npos) {
      // The last value runs up to the pattern's own ending.
      if (text.size() < literal.size() || text.substr(text.size() - literal.size()) != literal) return std::nullopt;
      // The ending was compared from the back, so a last value may itself contain the words of the
      // ending. It may also be empty.
      values.push_back(text.substr(0, text.size() - literal.size()));
      return values;
    }
    // A value in the middle ends at the first occurrence of the fixed text after it. Two marks
    // side by side have nothing to divide their values, so such a pattern does not match.
    const size_t found = literal.empty() ? std::string_view::npos : text.find(literal);
    if (found == std::string_view::npos) return std::nullopt;
    values.push_back(text.substr(0, found));
    text.remove_prefix(found + literal.size());
    pattern.remove_prefix(mark + 2);
  }
}

// `format` with each "%@" filled by the next of `values`.
template <typename Values>
std::string filled(std::string_view format, const Values& values) {
  // Missing values leave their marks empty and surplus ones are dropped. Only the format is
  // searched, so a "%@" inside a value is copied as it is.
  std::string out;
  auto next = std::begin(values);
  for (size_t mark = format.find("%@"); mark != std::string_view::npos; mark = format.find("%@")) {
    out.append(format.substr(0, mark));
    if (next != std::end(values)) out.append(*next++);
    format.remove_prefix(mark + 2);
  }
  out.append(format);
  return out;
}

}  // namespace

std::string messageInLanguage(std::string_view english, const std::string& language) {
  if (language != "zh-Hans") return std::string(english);
  const auto& texts = chineseMessages();
  // The exact lookup comes first and settles messages without values; only a miss pays for the
  // walk over the patterns.
  if (auto found = texts.find(english); found != texts.end()) return found->second;
  for (const auto& [pattern, chinese] : texts) {
    // Entries without a mark could only match exactly, and that has just failed.
    if (pattern.find("%@") == std::string::npos) continue;
    if (auto values = matchedValues(pattern, english)) return filled(chinese, *values);
  }
  return std::string(english);
}

std::string formatInLanguage(std::string_view format, const std::string& language,
                             std::initializer_list<std::string> values) {
  const auto& texts = chineseTexts();
  // end() stands for "no translation", both for English and for a missing entry. The format still
  // goes through filled then, so its marks are replaced in English too.
  auto found = language == "zh-Hans" ? texts.find(format) : texts.end();
  return filled(found == texts.end() ? format : std::string_view(found->second), values);
}

// For "fr, en;q=0.5, zh-CN;q=0.8" the answer is "zh-Hans": fr matches neither branch and leaves
// best at 0, en raises it to 0.5, and zh-CN beats that with 0.8.
std::string pageLanguage(std::string_view acceptLanguage) {
  std::string chosen = "en";
  // Starting at 0 means that a language with q=0 is not chosen, and that an empty header gives
  // "en".
  double best = 0;
  while (!acceptLanguage.empty()) {
    const size_t comma = acceptLanguage.find(',');
    std::string_view item = acceptLanguage.substr(0, comma);
    acceptLanguage = comma == std::string_view::npos ? std::string_view() : acceptLanguage.substr(comma + 1);
    double weight = 1;
    if (size_t semicolon = item.find(';'); semicolon != std::string_view::npos) {
      // An owned string, not a view, because strtod needs a terminated text. A weight it cannot
      // read becomes 0, which drops the item.
      std::string parameter = lowered(trimmed(item.substr(semicolon + 1)));
      item = item.substr(0, semicolon);
      if (parameter.rfind("q=", 0) == 0) weight = std::strtod(parameter.c_str() + 2, nullptr);
    }
    const std::string tag = lowered(trimmed(item));
    // Among equal weights the first listed wins.
    if (weight <= best) continue;
    // rfind with position 0 is a prefix test. The separator is part of the prefix, so a longer tag
    // that merely starts with "zh" does not count as Chinese.
    if (tag == "zh" || tag.rfind("zh-", 0) == 0 || tag.rfind("zh_", 0) == 0) {
      chosen = "zh-Hans", best = weight;
    } else if (tag == "en" || tag.rfind("en-", 0) == 0 || tag.rfind("en_", 0) == 0) {
      chosen = "en", best = weight;
    }
  }
  return chosen;
}

std::string pageInLanguage(std::string_view html, const std::string& language) {
  std::string out;
  out.reserve(html.size());
  const bool chinese = language == "zh-Hans";
  while (!html.empty()) {
    const size_t open = html.find("{{");
    // A "{{" without its "}}" ends the loop, and the rest of the page is copied unchanged.
    const size_t close = open == std::string_view::npos ? open : html.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out.append(html.substr(0, open));
    // The key is taken with any spaces inside the braces, so "{{ Buy }}" would find no entry and
    // print as " Buy ".
    const std::string_view english = html.substr(open + 2, close - open - 2);
    const auto& texts = chineseTexts();
    auto found = chinese ? texts.find(english) : texts.end();
    out.append(found == texts.end() ? english : std::string_view(found->second));
    // Moves past the closing braces; inserted text is not searched for further marks.
    html.remove_prefix(close + 2);
  }
  out.append(html);
  return out;
}

}  // namespace publisher
