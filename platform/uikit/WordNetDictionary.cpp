/*
 * Looks up English words in WordNet's text files. The first query loads the index and exception
 * files once and keeps them in memory; the data files are opened per look-up. A term is normalised
 * to a key, reduced to base forms that the index knows, and each base form's index entry gives
 * byte offsets into the data file, where the glosses and synonyms are read. Malformed entries and
 * lines are skipped, so damage in one place does not stop the rest of a look-up.
 */
#include "platform/uikit/WordNetDictionary.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <utility>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSLog.h"

namespace {

// WordNet's longest entry has 71 characters; anything far longer is not a
// word, and is refused before it is copied or searched.
constexpr size_t kLongestWordNetTerm = 256;
// A data line holds a sense's words, pointers and gloss; none comes near this.
constexpr size_t kLongestWordNetDataLine = 64 * 1024;

}  // namespace

// A part of speech's files and the regular endings its inflected forms drop.
struct WordNetDictionary::PartOfSpeech {
  std::string_view name;
  std::string_view suffix;  // of the file names: "index.noun", "data.noun", "noun.exc"
  struct Ending {
    std::string_view suffix;
    std::string_view replacement;
  };
  // Order matters: lemmasIn tries these in turn, so earlier endings give earlier lemmas.
  std::vector<Ending> endings;
};

namespace {

// Runs of blanks count as one separator, so no field is empty. The fields are views into the line
// and must not outlive it.
std::vector<std::string_view> blankSeparatedFields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(start, end - start));
    at = end;
  }
  return out;
}

bool parseWholeNumber(std::string_view text, uint64_t& value, int base = 10) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  // The whole text must be digits: "12a" stops early and fails, and empty text fails as well.
  // Leading zeros are accepted, which the padded offsets need.
  return ec == std::errc() && ptr == end;
}

// The key WordNet files a term under: lower case, words joined by "_"; empty
// when the term holds a control character or cannot be a word at all.
std::string wordNetKey(std::string_view term) {
  if (term.size() > kLongestWordNetTerm) return {};
  std::string key;
  bool gap = false;
  for (char raw : term) {
    const auto c = static_cast<unsigned char>(raw);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '_') {
      // A separator is only remembered here and written before the next letter, so leading,
      // trailing and repeated ones vanish: " New  York " becomes "new_york".
      gap = !key.empty();
      continue;
    }
    if (c < 0x20 || c == 0x7f) return {};
    if (gap) key += '_';
    gap = false;
    // Only ASCII letters are lowered, whatever the locale; bytes of multi-byte characters pass
    // unchanged.
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  }
  return key;
}

// The term without the punctuation and quotation marks a selection takes
// along from the text around a word.
std::string_view trimmedOfPunctuation(std::string_view term) {
  static constexpr std::string_view kQuotes[] = {"\u201c", "\u201d", "\u2018", "\u2019", "\u2014", "\u2026"};
  // Removes one mark from the chosen end and tells whether it did, so the loops below run until
  // that end is clean. A quoted "Paris," with its comma inside the quotes becomes Paris.
  auto strip = [&](bool front) {
    if (term.empty()) return false;
    const auto c = static_cast<unsigned char>(front ? term.front() : term.back());
    // Bytes from 0x80 up are parts of UTF-8 characters and must not be cut singly; the quotes
    // below are matched as whole sequences.
    if (c < 0x80 && (std::ispunct(c) || std::isspace(c))) {
      term = front ? term.substr(1) : term.substr(0, term.size() - 1);
      return true;
    }
    for (std::string_view quote : kQuotes)
      if (front ? term.starts_with(quote) : term.ends_with(quote)) {
        term = front ? term.substr(quote.size()) : term.substr(0, term.size() - quote.size());
        return true;
      }
    return false;
  };
  while (strip(true)) {}
  while (strip(false)) {}
  return term;
}

std::string withBlanksForUnderscores(std::string_view word) {
  std::string out(word);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// A data file's word: blanks for "_", without an adjective's position marker ("(a)", "(p)", "(ip)").
std::string shownDataWord(std::string_view word) {
  if (word.ends_with(')'))
    if (size_t open = word.rfind('('); open != std::string_view::npos && open > 0) word = word.substr(0, open);
  return withBlanksForUnderscores(word);
}

bool sameLettersIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The data line at the offset, checked to be the one the index names.
bool readWordNetDataLine(std::ifstream& file, uint64_t offset, std::string& line) {
  // The stream is reused for many offsets; a read that ran into the end of the file leaves it
  // failed, and the seek would then fail too.
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset));
  if (!file) return false;
  line.clear();
  for (char c; line.size() < kLongestWordNetDataLine && file.get(c) && c != '\n';) line += c;
  uint64_t stated = 0;
  const size_t blank = line.find(' ');
  // A data line begins with its own offset, so a line starting "00001740" is accepted only for
  // offset 1740. This catches an index that does not belong to the data file.
  return blank != std::string::npos && parseWholeNumber(std::string_view(line).substr(0, blank), stated) &&
         stated == offset;
}

}  // namespace

// Binary search by a line's first field, returning the rest of that line. It needs the file sorted
// in byte order. An empty result means the key is absent or has nothing after it.
std::string_view WordNetDictionary::SortedFile::find(std::string_view key) const {
  const std::string_view all(text);
  auto firstField = [&](size_t start) {
    std::string_view line = all.substr(start);
    return line.substr(0, line.find_first_of(" \n"));
  };
  auto it = std::lower_bound(lines.begin(), lines.end(), key,
                             [&](size_t start, std::string_view k) { return firstField(start) < k; });
  if (it == lines.end() || firstField(*it) != key) return {};
  std::string_view line = all.substr(*it);
  line = line.substr(0, line.find('\n'));
  // Skips the key and the blank after it; the minimum covers a line that holds the key alone.
  return line.substr(std::min(line.size(), key.size() + 1));
}

const std::vector<WordNetDictionary::PartOfSpeech>& WordNetDictionary::partsOfSpeech() {
  // The position in this table also numbers indexes_ and exceptions_, and lemmasIn and lookUp work
  // it out from an element's address. They must be given elements of this vector, not copies.
  static const std::vector<PartOfSpeech> all = {
      {"noun", "noun",
       {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"},
        {"ies", "y"}}},
      {"verb", "verb",
       {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}}},
      {"adjective", "adj", {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}}},
      {"adverb", "adv", {}},
  };
  return all;
}

std::string WordNetDictionary::defaultDirectory() { return "/usr/share/wordnet"; }

Ref<WordNetDictionary> WordNetDictionary::shared() {
  static const Ref<WordNetDictionary> dictionary = std::make_shared<WordNetDictionary>(defaultDirectory());
  return dictionary;
}

WordNetDictionary::WordNetDictionary(std::string directory) : directory_(std::move(directory)) {}

void WordNetDictionary::load() {
  // Runs once even when several threads ask at the same time; the others wait until the files are
  // read. A failed load is not tried again.
  std::call_once(loaded_, [this] {
    auto read = [this](const std::string& name, bool required, SortedFile& into) {
      std::vector<uint8_t> bytes;
      if (!readWholeFile(directory_ + "/" + name, bytes)) return !required;
      into.text.assign(bytes.begin(), bytes.end());
      // The licence at the top of an index is indented, and sorts before every entry.
      for (size_t at = 0; at < into.text.size();) {
        // Only the line's start offset is stored, so the text must not change after loading.
        if (into.text[at] != ' ' && into.text[at] != '\n') into.lines.push_back(at);
        const size_t end = into.text.find('\n', at);
        at = end == std::string::npos ? into.text.size() : end + 1;
      }
      return true;
    };
    bool ok = true;
    indexes_.resize(partsOfSpeech().size());
    exceptions_.resize(partsOfSpeech().size());
    for (size_t i = 0; i < partsOfSpeech().size(); ++i) {
      const std::string suffix(partsOfSpeech()[i].suffix);
      // The read comes before "&& ok" so that the remaining indexes are still loaded after one has
      // failed. The exception files are optional and do not affect the result.
      ok = read("index." + suffix, true, indexes_[i]) && ok;
      read(suffix + ".exc", false, exceptions_[i]);
    }
    available_ = ok;
    // Said once: every look-up after it finds nothing, and the screen only says so.
    if (!ok) NSLog("The English dictionary is missing at %s (Debian's wordnet-base).", directory_.c_str());
  });
}

bool WordNetDictionary::isAvailable() {
  load();
  return available_;
}

std::vector<std::string> WordNetDictionary::lemmasIn(const PartOfSpeech& pos, const std::string& word) const {
  const size_t which = static_cast<size_t>(&pos - partsOfSpeech().data());
  const SortedFile& index = indexes_[which];
  std::vector<std::string> found;
  auto add = [&](std::string lemma) {
    // Guesses are harmless because only forms present in the index are kept, each of them once.
    if (lemma.empty() || index.find(lemma).empty()) return;
    if (std::find(found.begin(), found.end(), lemma) == found.end()) found.push_back(std::move(lemma));
  };
  // The word as typed comes first, then irregular forms from the exception list, then forms made
  // by dropping endings. For the verb "hoping" the endings offer "hope" and then "hop".
  add(word);
  for (std::string_view base : blankSeparatedFields(exceptions_[which].find(word))) add(std::string(base));
  for (const PartOfSpeech::Ending& ending : pos.endings)
    if (word.size() > ending.suffix.size() && word.ends_with(ending.suffix))
      add(word.substr(0, word.size() - ending.suffix.size()) + std::string(ending.replacement));
  return found;
}

std::vector<WordNetDictionary::Definition> WordNetDictionary::lookUp(const std::string& word, bool firstOnly) {
  std::vector<Definition> definitions;
  for (const PartOfSpeech& pos : partsOfSpeech()) {
    const std::vector<std::string> lemmas = lemmasIn(pos, word);
    if (lemmas.empty()) continue;
    // Answers from the index alone, without opening a data file; the gloss and synonyms stay
    // empty.
    if (firstOnly) return {Definition{withBlanksForUnderscores(lemmas.front()), std::string(pos.name), {}, {}}};
    std::ifstream data(directory_ + "/data." + std::string(pos.suffix), std::ios::binary);
    // An unreadable data file drops only this part of speech.
    if (!data) continue;
    const size_t which = static_cast<size_t>(&pos - partsOfSpeech().data());
    for (const std::string& lemma : lemmas) {
      // lemma pos synset_cnt p_cnt [pointer symbols] sense_cnt tagsense_cnt offsets…
      const std::vector<std::string_view> entry = blankSeparatedFields(indexes_[which].find(lemma));
      uint64_t senses = 0, pointers = 0;
      if (entry.size() < 3 || !parseWholeNumber(entry[1], senses) || !parseWholeNumber(entry[2], pointers)) continue;
      // The key is already gone from the entry, so field 0 is the part of speech. With 2 pointer
      // symbols in fields 3 and 4, the two counts are fields 5 and 6 and the first offset is field
      // 7.
      const size_t firstOffset = 3 + pointers + 2;
      // The first test keeps the subtraction in the second from wrapping below zero.
      if (firstOffset > entry.size() || entry.size() - firstOffset < senses) continue;
      std::string line;
      for (uint64_t s = 0; s < senses; ++s) {
        uint64_t offset = 0;
        if (!parseWholeNumber(entry[firstOffset + s], offset) || !readWordNetDataLine(data, offset, line)) continue;
        // offset lex_filenum ss_type w_cnt(hex) word lex_id … | gloss
        const size_t bar = line.find(" | ");
        // Without a bar the whole line is taken as the head and the gloss stays empty.
        const std::vector<std::string_view> head = blankSeparatedFields(std::string_view(line).substr(0, bar));
        uint64_t words = 0;
        // The word count is hexadecimal: "0a" means 10 words, each with an id after it, so at
        // least 24 fields are needed.
        if (head.size() < 4 || !parseWholeNumber(head[3], words, 16) || head.size() < 4 + 2 * words) continue;
        Definition definition{withBlanksForUnderscores(lemma), std::string(pos.name), {}, {}};
        if (bar != std::string::npos) {
          std::string_view gloss = std::string_view(line).substr(bar + 3);
          while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == '\r')) gloss.remove_suffix(1);
          definition.gloss = gloss;
        }
        bool ownSense = false;
        for (uint64_t w = 0; w < words; ++w) {
          // Words sit at every second field from field 4, with their ids between them.
          std::string shown = shownDataWord(head[4 + 2 * w]);
          // The sense spells its own word, capitals included ("Paris", not "paris").
          if (!ownSense && sameLettersIgnoringCase(shown, definition.headword)) {
            definition.headword = std::move(shown);
            ownSense = true;
          } else {
            definition.synonyms.push_back(std::move(shown));
          }
        }
        // A sense that does not hold the word is another word's: the index is damaged.
        if (ownSense) definitions.push_back(std::move(definition));
      }
    }
  }
  return definitions;
}

std::vector<WordNetDictionary::Definition> WordNetDictionary::definitionsForTerm(std::string_view term) {
  if (!isAvailable()) return {};
  // The term is tried as given first, so an entry whose own spelling ends in punctuation is found
  // before that is trimmed away. The trimmed form is used only if the first finds nothing.
  for (std::string_view candidate : {term, trimmedOfPunctuation(term)}) {
    const std::string key = wordNetKey(candidate);
    if (key.empty()) continue;
    if (std::vector<Definition> found = lookUp(key, false); !found.empty()) return found;
  }
  return {};
}

// Follows the same candidates as definitionsForTerm but stops at the first lemma in an index,
// which spares reading the data files.
bool WordNetDictionary::hasDefinitionForTerm(std::string_view term) {
  if (!isAvailable()) return false;
  for (std::string_view candidate : {term, trimmedOfPunctuation(term)}) {
    const std::string key = wordNetKey(candidate);
    if (!key.empty() && !lookUp(key, true).empty()) return true;
  }
  return false;
}
