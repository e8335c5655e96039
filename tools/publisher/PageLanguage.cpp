#include "tools/publisher/PageLanguage.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace publisher {

namespace {

// The server's pages in Chinese, by their English.
const std::map<std::string, std::string, std::less<>>& chineseTexts() {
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
  };
  return texts;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string pageLanguage(std::string_view acceptLanguage) {
  std::string chosen = "en";
  double best = 0;
  while (!acceptLanguage.empty()) {
    const size_t comma = acceptLanguage.find(',');
    std::string_view item = acceptLanguage.substr(0, comma);
    acceptLanguage = comma == std::string_view::npos ? std::string_view() : acceptLanguage.substr(comma + 1);
    double weight = 1;
    if (size_t semicolon = item.find(';'); semicolon != std::string_view::npos) {
      std::string parameter = lowered(trimmed(item.substr(semicolon + 1)));
      item = item.substr(0, semicolon);
      if (parameter.rfind("q=", 0) == 0) weight = std::strtod(parameter.c_str() + 2, nullptr);
    }
    const std::string tag = lowered(trimmed(item));
    // Among equal weights the first listed wins.
    if (weight <= best) continue;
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
    const size_t close = open == std::string_view::npos ? open : html.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out.append(html.substr(0, open));
    const std::string_view english = html.substr(open + 2, close - open - 2);
    const auto& texts = chineseTexts();
    auto found = chinese ? texts.find(english) : texts.end();
    out.append(found == texts.end() ? english : std::string_view(found->second));
    html.remove_prefix(close + 2);
  }
  out.append(html);
  return out;
}

}  // namespace publisher
