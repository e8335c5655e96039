// Every text the app asks its string tables for by a literal key has an entry
// in English and in Chinese: a missing one shows the raw key on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The app's helpers that read a table, with the table each reads. The
// bundle's own lookup names its table in its third argument.
const std::map<std::string, std::string> kLookups = {
    {"lx_localizedString", "Localizable"},
    {"lx_localizedFormat", "Localizable"},
    {"lx_localizedQuantity", "Localizable"},
    {"lx_readerLocalizedString", "LXReaderCore"},
    {"zk_kitLocalizedString", "Zorakit"},
    {"localizedStringForKey", "Localizable"},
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
    // The store home's tabs and the search fields' prompts stand in tables.
    {"Localizable", "Article"},
    {"Localizable", "Book"},
    {"Localizable", "Magazine"},
    {"Localizable", "Search books in shelf"},
    {"Localizable", "Search owned books"},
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

// The string literal starting at `at` (its opening quote, double, or single
// as scripts write them), unescaped; the index after its closing quote goes to
// `end`. False for what is not one.
bool readLiteral(const std::string& text, size_t at, std::string& out, size_t& end) {
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
  const char quote = text[at];
  out.clear();
  for (size_t i = at + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') return false;
    if (c == quote) {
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

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The arguments of the call whose parenthesis opens at `open`, split at the
// commas of its own level; empty when the call does not close.
std::vector<std::string> callArguments(const std::string& text, size_t open) {
  std::vector<std::string> arguments;
  int depth = 0;
  size_t from = open + 1;
  for (size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      std::string skipped;
      size_t end = 0;
      if (!readLiteral(text, i, skipped, end)) return {};
      i = end - 1;
    } else if (c == '(' || c == '{' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == '}' || c == ']') && depth > 0) {
      --depth;
    } else if (c == ')' || (c == ',' && depth == 0)) {
      arguments.push_back(trimmed(text.substr(from, i - from)));
      if (c == ')') return arguments;
      from = i + 1;
    }
  }
  return {};
}

// The text of an argument made of adjacent literals only.
std::optional<std::string> literalOf(const std::string& argument) {
  std::string whole, part;
  size_t at = 0, end = 0;
  if (argument.empty()) return std::nullopt;
  while (at < argument.size()) {
    if (!readLiteral(argument, at, part, end)) return std::nullopt;
    whole += part;
    at = argument.find_first_not_of(" \t\n", end);
    if (at == std::string::npos) break;
  }
  return whole;
}

// The identifier that ends just before `end`, spaces before it skipped.
std::string nameBefore(const std::string& text, size_t end) {
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  size_t start = end;
  while (start > 0 && isNameChar(text[start - 1])) --start;
  return text.substr(start, end - start);
}

// The file's named text constants ("constexpr const char* kName = "...";").
std::map<std::string, std::string> textConstants(const std::string& text) {
  std::map<std::string, std::string> constants;
  for (size_t equals = text.find('='); equals != std::string::npos; equals = text.find('=', equals + 1)) {
    const size_t quote = text.find_first_not_of(" \n", equals + 1);
    if (quote == std::string::npos || text[quote] != '"') continue;
    size_t end = equals;
    while (end > 0 && text[end - 1] == ' ') --end;
    if (end >= 2 && text.compare(end - 2, 2, "[]") == 0) end -= 2;
    const std::string name = nameBefore(text, end);
    const size_t lineStart = text.rfind('\n', equals) + 1;
    if (name.empty() || text.substr(lineStart, equals - lineStart).find("const") == std::string::npos) continue;
    // Adjacent literals are one text.
    std::string value, part;
    size_t at = quote, literalEnd = 0;
    while (at != std::string::npos && readLiteral(text, at, part, literalEnd)) {
      value += part;
      at = text.find_first_not_of(" \n", literalEnd);
      if (at != std::string::npos && text[at] != '"') at = std::string::npos;
    }
    if (literalEnd) constants[name] = value;
  }
  return constants;
}

// The keys an argument can name: a literal, each literal branch of a choice
// between literals, or a named constant of the file.
std::vector<std::string> keysOf(const std::string& argument, const std::map<std::string, std::string>& constants) {
  if (auto literal = literalOf(argument)) return {*literal};
  if (auto named = constants.find(argument); named != constants.end()) return {named->second};
  const size_t question = argument.find('?');
  if (question == std::string::npos || argument.find('"') < question) return {};
  const std::string branches = argument.substr(question + 1);
  for (size_t colon = branches.find(':'); colon != std::string::npos; colon = branches.find(':', colon + 1)) {
    auto yes = literalOf(trimmed(branches.substr(0, colon)));
    auto no = literalOf(trimmed(branches.substr(colon + 1)));
    if (yes && no) return {*yes, *no};
  }
  return {};
}

// The table a lookup reads: a bundle lookup's third argument, resolved.
std::optional<std::string> tableOf(const std::string& function, const std::string& defaultTable,
                                   const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& constants) {
  if (function != "localizedStringForKey" || arguments.size() < 3) return defaultTable;
  const std::string& table = arguments[2];
  if (table == "{}") return defaultTable;
  std::vector<std::string> named = keysOf(table, constants);
  if (named.size() != 1) return std::nullopt;
  return named[0].empty() ? defaultTable : named[0];
}

// Each call of a lookup, with the arguments it was given.
template <typename Visit>
void forEachCall(const std::string& text, const std::string& function, Visit visit) {
  const std::string call = function + "(";
  for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
    // Another name that merely ends in this one is not a lookup.
    if (at > 0 && isNameChar(text[at - 1])) continue;
    std::vector<std::string> arguments = callArguments(text, at + function.size());
    if (!arguments.empty()) visit(at, arguments);
  }
}

// A lookup or a helper around one: the table it reads and the argument that
// names the key.
struct Lookup {
  std::string table;
  size_t keyArgument = 0;
};

// The file's own helpers that hand one of their parameters to a lookup as its
// key: their calls with a literal there are lookups too. A helper's head
// starts a line.
std::map<std::string, Lookup> fileWrappers(const std::string& text,
                                           const std::map<std::string, std::string>& constants) {
  std::map<std::string, Lookup> wrappers;
  for (const auto& [function, table] : kLookups) {
    forEachCall(text, function, [&](size_t at, const std::vector<std::string>& arguments) {
      size_t head = at;
      do {
        head = text.rfind('\n', head - 1);
      } while (head != std::string::npos && head > 0 && head + 1 < text.size() &&
               (std::isspace(static_cast<unsigned char>(text[head + 1])) || text[head + 1] == '/'));
      head = head == std::string::npos ? 0 : head + 1;
      const size_t open = text.find('(', head);
      if (open == std::string::npos || open >= at) return;
      const std::vector<std::string> parameters = callArguments(text, open);
      for (size_t index = 0; index < parameters.size(); ++index) {
        const std::string& parameter = parameters[index];
        const std::string name = nameBefore(parameter, parameter.find('=') == std::string::npos
                                                           ? parameter.size()
                                                           : parameter.find('='));
        if (name.empty() || (arguments[0] != name && arguments[0] != "std::string(" + name + ")")) continue;
        if (auto read = tableOf(function, table, arguments, constants)) wrappers[nameBefore(text, open)] = {*read, index};
      }
    });
  }
  return wrappers;
}

// Calls of the lookups, and of the file's helpers around them, whose key
// argument names its keys.
void scanFile(const fs::path& path, std::vector<Use>& uses) {
  const std::string text = readTextFile(path.string());
  const std::map<std::string, std::string> constants = textConstants(text);
  std::map<std::string, Lookup> lookups;
  for (const auto& [function, table] : kLookups) lookups[function] = {table, 0};
  lookups.merge(fileWrappers(text, constants));
  const std::string file = fs::relative(path, sourceDir()).string();
  for (const auto& [function, lookup] : lookups) {
    forEachCall(text, function, [&](size_t, const std::vector<std::string>& arguments) {
      if (lookup.keyArgument >= arguments.size()) return;
      std::optional<std::string> read = tableOf(function, lookup.table, arguments, constants);
      if (!read) return;
      for (const std::string& key : keysOf(arguments[lookup.keyArgument], constants)) {
        uses.push_back({*read, key, file});
        // The count of one has its own entry.
        if (function == "lx_localizedQuantity") uses.push_back({*read, key + "[quantity=1]", file});
      }
    });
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
  // Each kind of argument the scan reads: a literal, a choice between two, a
  // named constant, a count, the bundle's own lookup and a file's helper.
  for (const char* known : {"LXWorksProfileViewController.status.didAddToCart", "Network failure",
                            "reader-loading-view.reattempt-button.title", "Hot queries", "Previous queries",
                            "Search article/book/maga", "Clean up local data: %@", "Copy succeeded",
                            "annotation-view-controller.number-of-annotations-%lu[quantity=1]", "ToC"})
    EXPECT_TRUE(seen.count(known)) << known;
  for (const IndirectKey& indirect : kIndirectKeys) uses.push_back({indirect.table, indirect.key, "(indirect)"});

  for (const char* language : kLanguages) {
    std::map<std::string, Value::Dictionary> tables;
    for (const Use& use : uses)
      if (!tables.count(use.table)) tables.emplace(use.table, readTable(language, use.table));
    std::set<std::string> reported;
    for (const Use& use : uses) {
      if (tables[use.table].count(use.key) || !reported.insert(use.table + " " + use.key).second) continue;
      ADD_FAILURE() << language << ".lproj/" << use.table << ".strings has no \"" << use.key << "\" (" << use.file
                    << ")";
    }
  }
}

// The template packages the app ships and the server offers: each page's
// texts come from the package's tables ("js/texts.js" reads them).
const char* const kTemplatePackages[] = {"resources/app.bundle/LXWebTemplates.bundle",
                                         "resources/publisher/web-templates/1"};
const char* const kTemplateTextsTable = "resources/app.bundle/LXWebTemplates.bundle/%s.lproj/LXWebTemplates.strings";

// Whether a script's literal is English that reaches the page: words between
// tags ('<div>Tags</div>'), or a capitalised word glued to other text by a
// space or a separator (' \u00b7 Comments '). Class names, keys and selectors
// are neither.
bool looksLikeVisibleEnglish(const std::string& literal) {
  for (size_t close = literal.find('>'); close != std::string::npos; close = literal.find('>', close + 1)) {
    const std::string own = literal.substr(close + 1, literal.find('<', close) - close - 1);
    if (std::any_of(own.begin(), own.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
      return true;
  }
  const bool glued = !literal.empty() && (literal.front() == ' ' || literal.back() == ' ' ||
                                          literal.find("\\u00b7") != std::string::npos ||
                                          literal.find("\xc2\xb7") != std::string::npos);
  for (size_t i = 0; glued && i + 1 < literal.size(); ++i) {
    const bool wordStart = i == 0 || !std::isalpha(static_cast<unsigned char>(literal[i - 1]));
    if (wordStart && std::isupper(static_cast<unsigned char>(literal[i])) &&
        std::islower(static_cast<unsigned char>(literal[i + 1])))
      return true;
  }
  return false;
}

// The literals of a script that are not the key of a qorText or qorFormat
// and read as visible English; comments are skipped.
void scanScript(const std::string& script, const std::string& file, std::vector<std::string>& unmarked) {
  for (size_t i = 0; i < script.size(); ++i) {
    if (script.compare(i, 2, "//") == 0) {
      i = script.find('\n', i);
      if (i == std::string::npos) return;
      continue;
    }
    if (script.compare(i, 2, "/*") == 0) {
      i = script.find("*/", i);
      if (i == std::string::npos) return;
      ++i;
      continue;
    }
    if (script[i] != '"' && script[i] != '\'') continue;
    std::string literal;
    size_t end = 0;
    const size_t start = i;
    if (!readLiteral(script, start, literal, end)) continue;
    i = end - 1;
    const std::string raw = script.substr(start + 1, end - start - 2);
    size_t opening = start;
    while (opening > 0 && std::isspace(static_cast<unsigned char>(script[opening - 1]))) --opening;
    const bool key = opening > 0 && script[opening - 1] == '(' &&
                     (nameBefore(script, opening - 1) == "qorText" || nameBefore(script, opening - 1) == "qorFormat");
    if (!key && looksLikeVisibleEnglish(raw)) unmarked.push_back(file + ": " + raw);
  }
}

// The keys a template file names: the first argument of its scripts' qorText
// and qorFormat, the own text of each element marked data-text and the value
// of each data-text-placeholder.
void scanTemplate(const fs::path& path, std::vector<Use>& uses, std::vector<std::string>& unmarked) {
  const std::string text = readTextFile(path.string());
  const std::string file = fs::relative(path, sourceDir()).string();
  for (const char* function : {"qorText", "qorFormat"}) {
    forEachCall(text, function, [&](size_t at, const std::vector<std::string>& arguments) {
      // The helpers' own definitions name no key.
      if (text.compare(at > 9 ? at - 9 : 0, 9, "function ") == 0) return;
      std::vector<std::string> keys = keysOf(arguments[0], {});
      if (keys.empty()) unmarked.push_back(file + ": " + function + "(" + arguments[0] + ")");
      for (const std::string& key : keys) uses.push_back({"LXWebTemplates", key, file});
    });
  }
  for (size_t at = text.find(" data-text"); at != std::string::npos; at = text.find(" data-text", at + 1)) {
    if (text.compare(at, 23, " data-text-placeholder=") == 0) {
      std::string key;
      size_t end = 0;
      if (readLiteral(text, at + 23, key, end)) uses.push_back({"LXWebTemplates", key, file});
      continue;
    }
    const size_t close = text.find('>', at);
    if (close == std::string::npos) break;
    const std::string own = trimmed(text.substr(close + 1, text.find('<', close) - close - 1));
    if (!own.empty()) uses.push_back({"LXWebTemplates", own, file});
  }
  if (path.extension() == ".js") scanScript(text, file, unmarked);
  for (size_t open = text.find("<script"); open != std::string::npos; open = text.find("<script", open + 1)) {
    const size_t body = text.find('>', open), close = text.find("</script>", open);
    if (body == std::string::npos || close == std::string::npos) break;
    scanScript(text.substr(body + 1, close - body - 1), file, unmarked);
  }
  // Markup's own words outside a data-text element show whatever the language.
  if (path.extension() != ".html") return;
  const size_t body = text.find("<body");
  for (size_t close = text.find('>', body); body != std::string::npos && close != std::string::npos;
       close = text.find('>', close + 1)) {
    const size_t open = text.rfind('<', close);
    const std::string tag = text.substr(open, close - open);
    if (tag.rfind("<script", 0) == 0 || tag.rfind("<style", 0) == 0) {
      close = text.find(tag.rfind("<script", 0) == 0 ? "</script>" : "</style>", close);
      if (close == std::string::npos) break;
      continue;
    }
    const std::string own = trimmed(text.substr(close + 1, text.find('<', close) - close - 1));
    const bool words = std::any_of(own.begin(), own.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    if (words && tag.find(" data-text") == std::string::npos) unmarked.push_back(file + ": " + own);
  }
}

TEST(LXLocalizedString, EveryTextOfTheTemplatePagesHasAnEnglishAndAChineseEntry) {
  std::vector<Use> uses;
  std::vector<std::string> unmarked;
  for (const char* package : kTemplatePackages) {
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir() + "/" + package)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".html" || extension == ".js")) scanTemplate(entry.path(), uses, unmarked);
    }
  }
  for (const std::string& text : unmarked) ADD_FAILURE() << "a text outside the tables: " << text;
  // The scan sees the texts of the pages everybody meets.
  std::set<std::string> seen;
  for (const Use& use : uses) seen.insert(use.key);
  for (const char* known : {"Balance", "Add to cart", "Reviews (%@)", "%@ credits", "Nothing found", "Top-up history",
                            "Keep this purchase private", "%@ expired"})
    EXPECT_TRUE(seen.count(known)) << known;
  for (const char* language : kLanguages) {
    char path[256];
    std::snprintf(path, sizeof path, kTemplateTextsTable, language);
    Value::Dictionary table;
    EXPECT_TRUE(parseStringsTable(readTextFile(sourceDir() + "/" + path), table)) << path;
    std::set<std::string> reported;
    for (const Use& use : uses) {
      if (table.count(use.key) || !reported.insert(use.key).second) continue;
      ADD_FAILURE() << path << " has no \"" << use.key << "\" (" << use.file << ")";
    }
  }
}

// Keys reached through a variable or a table of their own escape the scans
// above: every English table's keys have their Chinese entries.
TEST(LXLocalizedString, EveryKeyOfEveryEnglishTableHasAChineseEntry) {
  size_t tables = 0;
  for (const auto& entry : fs::recursive_directory_iterator(sourceDir() + "/resources")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".strings" ||
        entry.path().parent_path().filename() != "en.lproj")
      continue;
    ++tables;
    const fs::path chinese = entry.path().parent_path().parent_path() / "zh-Hans.lproj" / entry.path().filename();
    const std::string shown = fs::relative(chinese, sourceDir()).string();
    Value::Dictionary english, translated;
    EXPECT_TRUE(parseStringsTable(readTextFile(entry.path().string()), english)) << entry.path();
    ASSERT_TRUE(fs::exists(chinese)) << shown << " is missing";
    EXPECT_TRUE(parseStringsTable(readTextFile(chinese.string()), translated)) << shown;
    for (const auto& [key, text] : english)
      if (!translated.count(key)) ADD_FAILURE() << shown << " has no \"" << key << "\"";
  }
  // The walk finds the app's tables and the templates'.
  EXPECT_GE(tables, 4u);
}

}  // namespace
