#pragma once

#include <initializer_list>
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

// One of the server's messages (a refusal, a confirmation) in the language:
// an entry of its own, or one with "%@" standing for what the message names
// ("No coupon has the code %@"). The English itself where the language has none.
std::string messageInLanguage(std::string_view english, const std::string& language);

// A text of the server's pages, `format`, in the language, its "%@" filled
// in turn by `values`.
std::string formatInLanguage(std::string_view format, const std::string& language,
                             std::initializer_list<std::string> values);

}  // namespace publisher
