// Every text the app asks its string tables for by a literal key has an entry
// in English and in Chinese: a missing one shows the raw key on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The app's helpers that read a table, with the table each reads.
const std::map<std::string, std::string> kLookups = {
    {"lx_localizedString", "Localizable"},
    {"lx_localizedFormat", "Localizable"},
    {"lx_readerLocalizedString", "LXReaderCore"},
    {"zk_kitLocalizedString", "Zorakit"},
};
const char* const kLanguages[] = {"en", "zh-Hans"};
// Folders of the repository that hold no app code.
const std::set<std::string> kNotCode = {"build", "tests", "resources", "docs", "scripts", "cmake", "bench", ".git"};

// Keys that reach a table through a variable, which the scan cannot see.
struct IndirectKey {
  const char* table;
  const char* key;
} const kIndirectKeys[] = {
    {"Localizable", "chapter-list-view-controller.title-label.text[publicationTitle=%@, publicationIsSerial=YES]"},
    {"Localizable", "chapter-list-view-controller.title-label.text[publicationTitle=%@, publicationIsSerial=NO]"},
    {"Localizable", "composite-web-reader-view-controller.toolbar.open-in-button.title"},
};

struct Use {
  std::string table, key, file;
};

void appendUTF8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The C++ string literal starting at `at` (its opening quote), unescaped; the
// index after its closing quote goes to `end`. False for what is not one.
bool readLiteral(const std::string& text, size_t at, std::string& out, size_t& end) {
  if (at >= text.size() || text[at] != '"') return false;
  out.clear();
  for (size_t i = at + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') return false;
    if (c == '"') {
      end = i + 1;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (i + 4 >= text.size()) return false;
        appendUTF8(out, static_cast<uint32_t>(std::stoul(text.substr(i + 1, 4), nullptr, 16)));
        i += 4;
        break;
      }
      default: out += text[i];
    }
  }
  return false;
}

// Calls of the lookups whose whole first argument is one literal.
void scanFile(const fs::path& path, std::vector<Use>& uses) {
  const std::string text = readTextFile(path.string());
  for (const auto& [function, table] : kLookups) {
    const std::string call = function + "(";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      // Another name that merely ends in this one is not a lookup.
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
      size_t quote = text.find_first_not_of(" \n", at + call.size());
      std::string key;
      size_t end = 0;
      if (quote == std::string::npos || !readLiteral(text, quote, key, end)) continue;
      size_t next = text.find_first_not_of(" \n", end);
      if (next == std::string::npos || (text[next] != ',' && text[next] != ')')) continue;
      uses.push_back({table, key, fs::relative(path, sourceDir()).string()});
    }
  }
}

Value::Dictionary readTable(const std::string& language, const std::string& table) {
  Value::Dictionary entries;
  const std::string path = sourceDir() + "/resources/app.bundle/" + language + ".lproj/" + table + ".strings";
  EXPECT_TRUE(parseStringsTable(readTextFile(path), entries)) << path;
  return entries;
}

TEST(LXLocalizedString, EveryLiteralKeyOfTheSourcesHasAnEnglishAndAChineseEntry) {
  std::vector<Use> uses;
  for (const auto& top : fs::directory_iterator(sourceDir())) {
    if (!top.is_directory() || kNotCode.count(top.path().filename().string())) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) scanFile(entry.path(), uses);
    }
  }
  // The scan sees the texts of the screens everybody meets.
  std::set<std::string> seen;
  for (const Use& use : uses) seen.insert(use.key);
  for (const char* known : {"LXWorksProfileViewController.status.didAddToCart", "Network failure",
                            "reader-loading-view.reattempt-button.title"})
    EXPECT_TRUE(seen.count(known)) << known;
  for (const IndirectKey& indirect : kIndirectKeys) uses.push_back({indirect.table, indirect.key, "(indirect)"});

  for (const char* language : kLanguages) {
    std::map<std::string, Value::Dictionary> tables;
    for (const auto& [function, table] : kLookups) tables.emplace(table, readTable(language, table));
    std::set<std::string> reported;
    for (const Use& use : uses) {
      if (tables[use.table].count(use.key) || !reported.insert(use.table + " " + use.key).second) continue;
      ADD_FAILURE() << language << ".lproj/" << use.table << ".strings has no \"" << use.key << "\" (" << use.file
                    << ")";
    }
  }
}

}  // namespace
