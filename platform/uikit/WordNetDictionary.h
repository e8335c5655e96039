#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/Ref.h"

// The English dictionary behind the system's dictionary screen: the WordNet
// database as Debian installs it, read straight from its index and data files.
// A term is looked up as written and by its base forms (irregular forms from
// the exception lists, then the regular endings), in each part of speech.
// The files are read once, on the first look-up; look-ups may come from any thread.
class WordNetDictionary {
 public:
  struct Definition {
    std::string headword;      // the entry's word as WordNet spells it, blanks between words
    std::string partOfSpeech;  // "noun", "verb", "adjective" or "adverb"
    std::string gloss;         // the definition with its examples
    std::vector<std::string> synonyms;  // the sense's other words
  };

  // Where Debian puts the database.
  static std::string defaultDirectory();
  // The dictionary of the default directory, loaded on first use.
  static Ref<WordNetDictionary> shared();

  explicit WordNetDictionary(std::string directory);
  WordNetDictionary(const WordNetDictionary&) = delete;
  WordNetDictionary& operator=(const WordNetDictionary&) = delete;

  // Whether the database's files could be read.
  bool isAvailable();
  // Every sense of the term, nouns first, then verbs, adjectives and adverbs,
  // each in WordNet's order of frequency; empty for a term it does not know.
  std::vector<Definition> definitionsForTerm(std::string_view term);
  bool hasDefinitionForTerm(std::string_view term);

 private:
  struct PartOfSpeech;
  static const std::vector<PartOfSpeech>& partsOfSpeech();
  // One sorted file held in memory with the start of each of its entry lines.
  struct SortedFile {
    std::string text;
    std::vector<size_t> lines;
    // The rest of the line whose first field is `key` (after the blank), or empty.
    std::string_view find(std::string_view key) const;
  };

  void load();
  std::vector<std::string> lemmasIn(const PartOfSpeech& pos, const std::string& word) const;
  std::vector<Definition> lookUp(const std::string& word, bool firstOnly);

  std::string directory_;
  std::once_flag loaded_;
  bool available_ = false;
  std::vector<SortedFile> indexes_;
  std::vector<SortedFile> exceptions_;
};
