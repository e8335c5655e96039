#pragma once

#include <string>
#include <string_view>

namespace publisher {

// The language of a page the server makes for a request whose
// "Accept-Language" is `acceptLanguage`: the most preferred of those the
// server writes pages in, "zh-Hans" for any Chinese, else "en".
std::string pageLanguage(std::string_view acceptLanguage);

// `html` with each "{{English}}" replaced by its text in the language (the
// English itself where the language has none, and in English).
std::string pageInLanguage(std::string_view html, const std::string& language);

}  // namespace publisher
