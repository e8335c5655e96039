#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A parameterised test's name from its case's sentence: "a page past the
// chapter" names APagePastTheChapter, as gtest allows only letters and digits.
inline std::string testNameOf(std::string_view sentence) {
  std::string name;
  bool first = true;
  for (const char c : sentence) {
    const auto letter = static_cast<unsigned char>(c);
    if (std::isalnum(letter)) name += first ? static_cast<char>(std::toupper(letter)) : c;
    first = letter == ' ';
  }
  return name;
}

// A device profile as the last word of a test name: "ipad" names tablet,
// every phone profile phone.
inline std::string deviceTestName(std::string_view profile) { return profile == "ipad" ? "tablet" : "phone"; }
