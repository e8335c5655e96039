// The English dictionary over the WordNet database Debian installs, and over
// small broken copies of it the test writes.
#include "platform/uikit/WordNetDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/foundation/NSLog.h"
#include "tests/support/TempDir.h"

namespace {

using Definitions = std::vector<WordNetDictionary::Definition>;

Ref<WordNetDictionary> dictionary() { return WordNetDictionary::shared(); }

TEST(WordNetDictionaryTest, TheInstalledDatabaseIsThere) {
  ASSERT_TRUE(dictionary()->isAvailable()) << "install wordnet-base: " << WordNetDictionary::defaultDirectory();
}

TEST(WordNetDictionaryTest, ATermGetsItsSensesWithPartOfSpeechAndGloss) {
  const Definitions quay = dictionary()->definitionsForTerm("quay");
  ASSERT_EQ(quay.size(), 1u);
  EXPECT_EQ(quay[0].headword, "quay");
  EXPECT_EQ(quay[0].partOfSpeech, "noun");
  EXPECT_EQ(quay[0].gloss, "wharf usually built parallel to the shoreline");

  // Nouns first, then verbs, each in the database's order of frequency.
  const Definitions book = dictionary()->definitionsForTerm("book");
  ASSERT_EQ(book.size(), 15u);
  EXPECT_EQ(book[0].partOfSpeech, "noun");
  EXPECT_EQ(book[0].gloss.rfind("a written work or composition that has been published", 0), 0u) << book[0].gloss;
  EXPECT_EQ(book[10].partOfSpeech, "noun");
  EXPECT_EQ(book[11].partOfSpeech, "verb");
  EXPECT_EQ(book[11].gloss.rfind("engage for a performance", 0), 0u) << book[11].gloss;
  // A sense lists its other words.
  EXPECT_EQ(book[12].synonyms, (std::vector<std::string>{"reserve", "hold"}));
}

TEST(WordNetDictionaryTest, FindsTheEntryAnInflectedOrDecoratedTermBelongsTo) {
  struct Case {
    const char* term;
    const char* headword;
    const char* partOfSpeech;
  } cases[] = {
      {"Quay", "quay", "noun"},                     // capitals are not part of a word
      {"quays", "quay", "noun"},                    // a regular plural
      {"ran", "run", "verb"},                       // an irregular past, from the exception list
      {"booking", "book", "verb"},                  // a regular ending
      {"fairer", "fair", "adjective"},              // a comparative
      {"  look\n up ", "look up", "verb"},          // a phrase, however its blanks fall
      {"look_up", "look up", "verb"},
      {"\u201cquay,\u201d", "quay", "noun"},        // quotation marks and punctuation a selection took along
      {"paris", "Paris", "noun"},                   // the entry spells its own name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_TRUE(dictionary()->hasDefinitionForTerm(c.term));
    const Definitions found = dictionary()->definitionsForTerm(c.term);
    const bool listed = std::any_of(found.begin(), found.end(), [&](const WordNetDictionary::Definition& d) {
      return d.headword == c.headword && d.partOfSpeech == c.partOfSpeech && !d.gloss.empty();
    });
    EXPECT_TRUE(listed);
  }
}

TEST(WordNetDictionaryTest, HostileTermsFindNothingAndHarmNothing) {
  const std::string marker = ::testing::TempDir() + "/define-marker";
  std::filesystem::remove(marker);
  const std::string huge(1 << 20, 'a');
  const std::string terms[] = {
      "",
      "   \n\t ",
      "xyzzyqq",
      huge,
      std::string("qu\0ay", 5),      // a zero byte
      "quay\x01",                    // a control character
      "qu\x1b[2Jay",                 // a terminal escape
      "../../etc/passwd",            // path separators name no file
      "/usr/share/wordnet/data.noun",
      "index.noun",
      "quay; touch " + marker,       // shell metacharacters are plain characters
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "\xff\xfe\x80",                // not UTF-8
  };
  for (const std::string& term : terms) {
    SCOPED_TRACE(term.substr(0, 40));
    EXPECT_FALSE(dictionary()->hasDefinitionForTerm(term));
    EXPECT_TRUE(dictionary()->definitionsForTerm(term).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(WordNetDictionaryTest, AMissingOrBrokenDatabaseAnswersNothingFound) {
  TempDir dir;
  WordNetDictionary missing(dir.file("nowhere"));
  std::vector<std::string> logged;
  NSLogHandler previous = NSLogSetHandler([&](const std::string& line) { logged.push_back(line); });
  EXPECT_FALSE(missing.isAvailable());
  EXPECT_FALSE(missing.isAvailable());
  NSLogSetHandler(previous);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(dir.file("nowhere")), std::string::npos) << logged[0];
  EXPECT_FALSE(missing.hasDefinitionForTerm("quay"));
  EXPECT_TRUE(missing.definitionsForTerm("quay").empty());

  // An index whose offsets point past the data, into the middle of a line, or
  // at another word's sense; senses without a sound line of their own are left out.
  const std::string quayLine = "00000000 06 n 01 quay 0 000 | wharf usually built parallel to the shoreline  \n";
  char pierOffset[16];
  std::snprintf(pierOffset, sizeof pierOffset, "%08zu", quayLine.size());
  std::ofstream(dir.file("data.noun")) << quayLine << pierOffset << " 06 n 02 pier 0 Pier 1 000 | a platform\n";
  std::ofstream(dir.file("index.noun")) << "  1 licence\n"
                                        << "pier n 4 0 4 0 " << pierOffset << " 00000005 99999999 00000000\n"
                                        << "quay n 1 0 1 0 00000000\n"
                                        << "wharf n 2 0\n";
  for (const char* pos : {"verb", "adj", "adv"}) std::ofstream(dir.file(std::string("index.") + pos));
  WordNetDictionary small(dir.path());
  ASSERT_TRUE(small.isAvailable());
  const Definitions quay = small.definitionsForTerm("quay");
  ASSERT_EQ(quay.size(), 1u);
  EXPECT_EQ(quay[0].gloss, "wharf usually built parallel to the shoreline");
  // pier: one sound sense; the rest lead nowhere or to the quay's.
  const Definitions pier = small.definitionsForTerm("pier");
  ASSERT_EQ(pier.size(), 1u);
  EXPECT_EQ(pier[0].gloss, "a platform");
  // An entry cut short is no definition.
  EXPECT_TRUE(small.definitionsForTerm("wharf").empty());
}

}  // namespace
