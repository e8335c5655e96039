// The engine's text analysis at reading speed: hyphenating English words (next
// to the system's libhyphen with the US-English dictionary, on the same words)
// and word-break iteration over a long mixed Chinese and English text.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <hyphen.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/BreakIterator.h"
#include "engine/base/Hyphenation.h"
#include "platform/foundation/Unicode.h"

namespace {

// Lower-case words of 5 letters or more from the system word list (the
// wamerican package), else a short list of our own.
const std::vector<std::string>& english_words() {
  // Built on first use and then shared, so both hyphenation benchmarks work through the same words
  // in the same order.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> result;
    // If the file cannot be opened, the first getline fails, the list stays empty and the built-in
    // words below take over. Figures from the two lists are not comparable.
    std::ifstream list("/usr/share/dict/american-english");
    for (std::string word; std::getline(list, word);) {
      // One unsuitable byte rules out the whole word: "boats" passes, while "boat" is too short
      // and "Boats" and "boat's" hold characters outside a to z. Accented letters fail too, being
      // bytes outside that range, so a byte count here equals a letter count.
      bool plain = word.size() >= 5;
      for (char c : word) plain = plain && c >= 'a' && c <= 'z';
      if (plain) result.push_back(word);
    }
    if (result.empty())
      result = {"hyphenation", "typesetting", "information", "algorithm", "paragraph", "character",
                "dictionary",  "university",  "beautiful",   "programming", "electricity", "encyclopedia"};
    return result;
  }();
  return words;
}

const std::vector<std::u16string>& english_words_utf16() {
  // Converted once and kept, so the engine's timing does not include the change from UTF-8.
  static const std::vector<std::u16string> words = [] {
    std::vector<std::u16string> result;
    for (const std::string& word : english_words()) result.push_back(utf8ToUtf16Lossy(word));
    return result;
  }();
  return words;
}

void BM_EngineHyphenate(benchmark::State& state) {
  const auto& words = english_words_utf16();
  veltrix::utility::SmallBitVector breaks;
  size_t points = 0;
  for (auto _ : state) {
    for (const std::u16string& word : words) {
      veltrix::unicode::hyphenate(reinterpret_cast<const uint16_t*>(word.data()), word.size(), &breaks, 2, 3);
      // The sum is there so that every result is used; together with DoNotOptimize it keeps the
      // compiler from dropping the work.
      points += breaks.count();
    }
  }
  benchmark::DoNotOptimize(points);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_EngineHyphenate)->Unit(benchmark::kMillisecond);

// libhyphen is opened at run time, so the engine's programs do not depend on it.
struct LibHyphen {
  // decltype takes the exact signatures from hyphen.h without calling the functions, so no link to
  // the library arises and a changed header changes these types too.
  decltype(&hnj_hyphen_load) load = nullptr;
  decltype(&hnj_hyphen_free) free = nullptr;
  decltype(&hnj_hyphen_hyphenate2) hyphenate = nullptr;
  HyphenDict* dictionary = nullptr;
};

const LibHyphen& lib_hyphen() {
  static const LibHyphen library = [] {
    LibHyphen result;
    // The handle is not closed, since the function pointers and the dictionary are used for as
    // long as the program runs.
    void* handle = dlopen("libhyphen.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return result;
    result.load = reinterpret_cast<decltype(result.load)>(dlsym(handle, "hnj_hyphen_load"));
    result.free = reinterpret_cast<decltype(result.free)>(dlsym(handle, "hnj_hyphen_free"));
    result.hyphenate = reinterpret_cast<decltype(result.hyphenate)>(dlsym(handle, "hnj_hyphen_hyphenate2"));
    // The dictionary stays null if the library, either symbol or the file is missing, so callers
    // need to test only this one field.
    if (result.load && result.hyphenate) result.dictionary = result.load("/usr/share/hyphen/hyph_en_US.dic");
    return result;
  }();
  return library;
}

void BM_LibHyphenHyphenate(benchmark::State& state) {
  const LibHyphen& hyphen = lib_hyphen();
  if (!hyphen.dictionary) {
    state.SkipWithError("libhyphen or hyph_en_US.dic (packages libhyphen0, hyphen-en-us) is missing");
    return;
  }
  const auto& words = english_words();
  // One buffer serves all the words. The library asks for the word's length plus 5 bytes, so 256
  // bytes are enough for words of up to 251 letters.
  std::vector<char> hyphens(256);
  size_t points = 0;
  for (auto _ : state) {
    for (const std::string& word : words) {
      // The library fills these only for hyphenations that alter the spelling, and they must be
      // null on entry, so they are reset for each word.
      char** rep = nullptr;
      int* pos = nullptr;
      int* cut = nullptr;
      hyphen.hyphenate(hyphen.dictionary, word.c_str(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep,
                       &pos, &cut);
      // The library writes a digit for each letter, and an odd one marks a break. The low bit of
      // the character is enough to tell: '1' is 0x31 and adds 1, '0' is 0x30 and adds 0.
      for (size_t i = 0; i < word.size(); ++i) points += hyphens[i] & 1;
    }
  }
  benchmark::DoNotOptimize(points);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_LibHyphenHyphenate)->Unit(benchmark::kMillisecond);

// About a megabyte of alternating Chinese and English sentences, as a
// bilingual book chapter has them.
const std::u16string& mixed_text() {
  static const std::u16string text = [] {
    std::u16string paragraph =
        u"排版引擎把一章书分成段落，再把每个段落切成词。The typesetter breaks each paragraph into words, "
        u"measures them and finds the best lines. 中文没有空格，所以要用词典来找词的边界。"
        u"Hyphenation helps justified English text look even. ";
    // The limit counts UTF-16 units: 524,288 units of 2 bytes make 1 MiB. Whole paragraphs are
    // added, so the text runs over by less than one of them.
    std::u16string result;
    while (result.size() < (1u << 19)) result += paragraph;
    return result;
  }();
  return text;
}

void BM_WordBreakIteration(benchmark::State& state) {
  const std::u16string& text = mixed_text();
  // This is the calling thread's shared iterator, not owned here, so it is not freed, and it must
  // be given its text before use.
  auto* words = veltrix::unicode::WordBreakIterator::current_thread_instance();
  int64_t boundaries = 0;
  for (auto _ : state) {
    // Setting the text is inside the loop, so its cost counts in each pass. The text is static and
    // outlives the iterator's use of it.
    words->set_text(veltrix::unicode::TextRef::utf16(reinterpret_cast<const uint16_t*>(text.data()),
                                                     static_cast<int32_t>(text.size())));
    words->first();
    // The iterator returns -1 after the last boundary. The word's kind is asked for at each
    // boundary although the answer is dropped, so that the time includes that query.
    while (words->next() != -1) {
      words->word_kind();
      ++boundaries;
    }
  }
  benchmark::DoNotOptimize(boundaries);
  // Two bytes a unit, so the rate is in bytes of UTF-16, not of UTF-8.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_WordBreakIteration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
