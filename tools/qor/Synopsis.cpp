/*
 * Turns a command's usage text into a tree of nodes and searches that tree for a way to use up the
 * arguments given. tokens() cuts the usage into words and brackets, Parser builds the tree by
 * recursive descent, and qorSynopsisRefusal() checks numeric option values before it hands the
 * tree to Matcher. Matcher backtracks with continuations, passing along the operand index reached
 * and the options claimed, and keeps the message of the failed way with the highest score.
 */
#include "tools/qor/Synopsis.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace synopsis {
namespace {

// What a placeholder of that name holds, when it is a number.
struct NumberKind {
  const char* names;  // the placeholders, between blanks
  const char* what;   // "a works id"
  uint64_t least;
  uint64_t most;
};

constexpr uint64_t kInt64Max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
// The stores keep ids and offsets as signed 64-bit numbers.
const NumberKind kNumberKinds[] = {
    {" WORKS_ID ", "a works id", 1, kInt64Max},
    {" PKG ", "a package id", 1, kInt64Max},
    {" PARA P1 P2 ", "a paragraph id", 1, kInt64Max},
    {" OFF O1 O2 ", "an offset", 0, kInt64Max},
    {" N ", "a whole number", 0, std::numeric_limits<uint64_t>::max()},
    {" BYTES ", "a byte count", 0, kInt64Max},
    {" SIZE ", "a size in points", 1, std::numeric_limits<uint64_t>::max()},
};

// The blanks put around the placeholder make it match a whole name in the list: "P1" is found in "
// PARA P1 P2 ", while "P" is found nowhere. nullptr means that the text is not checked as a
// number.
const NumberKind* numberKind(const std::string& placeholder) {
  for (const NumberKind& kind : kNumberKinds)
    if (std::string(kind.names).find(" " + placeholder + " ") != std::string::npos) return &kind;
  return nullptr;
}

// "" when TEXT is a number of the placeholder's kind (or the placeholder names none).
std::string numberRefusal(const std::string& placeholder, const std::string& text) {
  const NumberKind* kind = numberKind(placeholder);
  if (!kind) return "";
  std::optional<uint64_t> value = unsignedArgument(text);
  if (value && *value >= kind->least && *value <= kind->most) return "";
  return "'" + text + "' is not " + kind->what;
}

// One part of the usage. Operand, keyword and option nodes are leaves; an optional node has
// exactly one child, which the matcher takes as children[0]; sequence and either nodes keep their
// children in usage order, the order in which they are matched.
struct Node {
  enum Kind { sequence, either, optional, operand, keyword, option } kind = sequence;
  std::vector<Node> children;
  std::string name;                  // an operand's placeholder, an option's name
  std::string value;                 // an option's value placeholder, "" for a flag
  std::vector<std::string> choices;  // a keyword's words
  bool repeats = false;
  // Filled once parsed: the options anywhere below, and whether an operand is.
  std::set<std::string> options;
  bool holdsOperands = false;
};

Node nodeOf(Node::Kind kind) {
  Node node;
  node.kind = kind;
  return node;
}

// A bracket at the start of a word is a token of its own, while one inside a word stays with it:
// "[ADDR[:PORT]]" gives "[", "ADDR[:PORT]" and "]". A "|" between blanks is a token; in "a|b" it
// stays in the word.
std::vector<std::string> tokens(const std::string& usage) {
  std::vector<std::string> out;
  std::string word;
  int inner = 0;  // brackets opened inside the word, as in ADDR[:PORT]
  // Ends the word being built. A trailing ellipsis in either spelling becomes a separate "..."
  // token, so "FILE..." gives "FILE" and "...", and the parser has one form to look for. What is
  // pushed is never empty, which sequence() needs when it reads token[0].
  auto finish = [&] {
    if (word.empty()) return;
    bool repeats = false;
    for (const std::string dots : {"...", "\xE2\x80\xA6"})
      if (word.size() > dots.size() && word.compare(word.size() - dots.size(), dots.size(), dots) == 0) {
        word.resize(word.size() - dots.size());
        repeats = true;
      }
    out.push_back(word);
    if (repeats) out.push_back("...");
    word.clear();
    inner = 0;
  };
  for (size_t i = 0; i < usage.size(); ++i) {
    const char c = usage[i];
    if (c == '"') {
      // Quoted text enters the word with its quotes, blanks and brackets, so none of them splits
      // it; an unclosed quote runs to the end of the usage.
      const size_t close = usage.find('"', i + 1);
      const size_t end = close == std::string::npos ? usage.size() : close + 1;
      word += usage.substr(i, end - i);
      i = end - 1;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      finish();
    } else if ((c == '[' || c == '(') && word.empty()) {
      out.push_back(std::string(1, c));
    } else if (c == '[' || c == '(') {
      ++inner;
      word += c;
    } else if ((c == ']' || c == ')') && inner > 0) {
      --inner;
      word += c;
    } else if (c == ']' || c == ')') {
      finish();
      out.push_back(std::string(1, c));
    } else if (c == '.' && word.empty() && usage.compare(i, 3, "...") == 0 && !out.empty()) {
      out.push_back("...");
      i += 2;
    } else if (c == '\xE2' && word.empty() && usage.compare(i, 3, "\xE2\x80\xA6") == 0 && !out.empty()) {
      out.push_back("...");
      i += 2;
    } else {
      word += c;
    }
  }
  finish();
  return out;
}

std::set<std::string> namesIn(const char* list) {
  std::set<std::string> names;
  std::istringstream in(list);
  for (std::string name; in >> name;) names.insert(name);
  return names;
}

// Empty parts are kept, and a word without the separator comes back whole, so there is at least
// one part; optionWords() relies on that when it takes the first.
std::vector<std::string> split(const std::string& word, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = word.find(separator, start)) != std::string::npos; start = bar + 1)
    parts.push_back(word.substr(start, bar - start));
  parts.push_back(word.substr(start));
  return parts;
}

// either() reads alternatives through sequence(), which calls either() again for each bracket.
// next_ only moves forward, and each of these methods leaves it on the first token it did not
// take.
class Parser {
 public:
  explicit Parser(const QorCommand& command) : tokens_(tokens(command.usage)), valued_(namesIn(command.options)) {}

  Node parse() {
    Node root = either();
    summarise(root);
    return root;
  }

  // For each option, the option its part of the usage needs first ("--code"
  // needs "--outcome" in "[--outcome NAME [--code N]]").
  static void companions(const Node& node, const std::string& inherited, std::map<std::string, std::string>& out) {
    // The first option of a sequence needs what the enclosing part needs, and the rest of the
    // sequence needs that first option. In "[--pay P [--outcome O [--code N]]]" this records --pay
    // for --outcome and --outcome for --code, while --pay gets no entry. emplace keeps the first
    // entry when the usage names an option twice.
    if (node.kind == Node::option) {
      if (!inherited.empty() && inherited != node.name) out.emplace(node.name, inherited);
      return;
    }
    std::string head = inherited;
    if (node.kind == Node::sequence)
      for (const Node& child : node.children)
        if (child.kind == Node::option) {
          head = child.name;
          break;
        }
    for (const Node& child : node.children)
      companions(child, child.kind == Node::option && child.name == head ? inherited : head, out);
  }

 private:
  bool at(const char* token) const { return next_ < tokens_.size() && tokens_[next_] == token; }
  bool atEnd() const { return next_ >= tokens_.size() || at("]") || at(")") || at("|"); }

  Node either() {
    Node node = nodeOf(Node::either);
    node.children.push_back(sequence());
    while (at("|")) {
      ++next_;
      node.children.push_back(sequence());
    }
    return node.children.size() == 1 ? std::move(node.children[0]) : node;
  }

  Node sequence() {
    Node node = nodeOf(Node::sequence);
    while (!atEnd()) {
      const std::string token = tokens_[next_++];
      Node item;
      if (token == "[" || token == "(") {
        item = either();
        if (token == "[") {
          Node optional = nodeOf(Node::optional);
          optional.children.push_back(std::move(item));
          item = std::move(optional);
        }
        if (at("]") || at(")")) ++next_;
      } else if (token == "--") {
        continue;  // where options end, which the splitting takes care of
      } else if (token.size() > 1 && token[0] == '-') {
        item = optionWords(token);
      } else if (std::isupper(static_cast<unsigned char>(token[0])) && token.find('|') == std::string::npos) {
        item = nodeOf(Node::operand);
        item.name = token;
      } else {
        item = nodeOf(Node::keyword);
        item.choices = split(token, '|');
      }
      if (at("...")) {
        ++next_;
        item.repeats = true;
      }
      node.children.push_back(std::move(item));
    }
    return node;
  }

  // "--name VALUE", a flag, or flags of which one is given: "--pack|--gift".
  Node optionWords(const std::string& token) {
    std::vector<std::string> names = split(token, '|');
    Node either = nodeOf(Node::either);
    for (const std::string& name : names) {
      Node option = nodeOf(Node::option);
      option.name = name;
      either.children.push_back(option);
    }
    if (names.size() > 1) return either;
    Node option = std::move(either.children[0]);
    // The next token is the value only when the command lists the option; otherwise "--all FILE"
    // leaves FILE to be an operand. Before a bracket or "|" the value stays "", as for a flag.
    if (valued_.count(option.name) && next_ < tokens_.size() && !atEnd() && !at("[") && !at("("))
      option.value = tokens_[next_++];
    return option;
  }

  // Works from the leaves up, so the root ends with every option of the usage, which Matcher's
  // constructor reads.
  static void summarise(Node& node) {
    if (node.kind == Node::operand || node.kind == Node::keyword) node.holdsOperands = true;
    if (node.kind == Node::option) node.options.insert(node.name);
    for (Node& child : node.children) {
      summarise(child);
      node.options.insert(child.options.begin(), child.options.end());
      node.holdsOperands = node.holdsOperands || child.holdsOperands;
    }
  }

  std::vector<std::string> tokens_;
  std::set<std::string> valued_;
  size_t next_ = 0;
};

// The placeholder of every option's value, for the numbers among them.
void optionValues(const Node& node, std::vector<std::pair<std::string, std::string>>& out) {
  if (node.kind == Node::option && !node.value.empty()) out.emplace_back(node.name, node.value);
  for (const Node& child : node.children) optionValues(child, out);
}

// The arguments matched against the grammar, every way it allows, keeping the
// refusal of the way that went furthest.
class Matcher {
 public:
  Matcher(const QorArguments& args, const Node& root) : operands_(args), root_(root) {
    Parser::companions(root, "", companions_);
    for (const auto& [name, value] : args.options) given_.insert(name);
    given_.insert(args.flags.begin(), args.flags.end());
    // An option the usage leaves out goes with anything.
    for (auto it = given_.begin(); it != given_.end();) it = root.options.count(*it) ? std::next(it) : given_.erase(it);
  }

  std::string refusal() {
    if (match(root_, 0, {}, "", [&](size_t at, const std::set<std::string>& claimed) { return done(at, claimed); }))
      return "";
    return best_;
  }

 private:
  using Next = std::function<bool(size_t, const std::set<std::string>&)>;

  // The way that took more of the line (operands and options) tells more; at
  // one length, the rank says which refusal does.
  enum Rank { extraWord, wrongKeyword, missingWord, wrongNumber, optionOutOfPlace };

  static long scoreOf(size_t at, const std::set<std::string>& claimed, Rank rank) {
    // The factor 8 is larger than the highest rank, 4, so one more word taken outweighs any rank:
    // an extra word after two operands scores 2 * 8 + 0 = 16, a wrong number after one scores 1 *
    // 8 + 3 = 11.
    return static_cast<long>(at + claimed.size()) * 8 + rank;
  }

  void refuse(long score, const std::string& text) {
    if (score > bestScore_) {
      bestScore_ = score;
      best_ = text;
      keywords_.clear();
    }
  }

  // Branches that expected different keywords at the same point share one message: "add" and then
  // "list" refused for "x" give "'x' is not add or list", and a third word "drop" makes it "add,
  // list or drop".
  void refuseKeyword(size_t at, const std::set<std::string>& claimed, const std::vector<std::string>& choices) {
    const long score = scoreOf(at, claimed, at < operands_.size() ? wrongKeyword : missingWord);
    // At a tie the first refusal stands, unless it named keywords too.
    if (score < bestScore_ || (score == bestScore_ && keywords_.empty())) return;
    if (score > bestScore_) keywords_.clear();
    for (const std::string& choice : choices)
      if (std::find(keywords_.begin(), keywords_.end(), choice) == keywords_.end()) keywords_.push_back(choice);
    std::string list;
    for (size_t i = 0; i < keywords_.size(); ++i)
      list += (i == 0 ? "" : i + 1 == keywords_.size() ? " or " : ", ") + keywords_[i];
    bestScore_ = score;
    best_ = at < operands_.size() ? "'" + operands_[at] + "' is not " + list : "missing " + list;
  }

  // Called when the whole tree has been matched. It accepts only if no operand is left and every
  // option in given_ is claimed; of several unclaimed ones, the first in name order is reported.
  bool done(size_t at, const std::set<std::string>& claimed) {
    if (at < operands_.size()) {
      refuse(scoreOf(at, claimed, extraWord), "extra operand '" + operands_[at] + "'");
      return false;
    }
    for (const std::string& name : given_)
      if (!claimed.count(name)) {
        auto companion = companions_.find(name);
        refuse(scoreOf(at, claimed, optionOutOfPlace),
               companion != companions_.end() && !given_.count(companion->second) ? name + " goes with " + companion->second
               : claimed.empty() ? name + " does not apply here"
                                 : name + " does not go with " + *claimed.begin());
        return false;
      }
    return true;
  }

  // TRIGGER: the option given that made an optional part taken, for what it needs.
  bool match(const Node& node, size_t at, const std::set<std::string>& claimed, const std::string& trigger,
             const Next& next) {
    // NEXT stands for the rest of the grammar; when it returns false the search comes back here
    // for another way. The callbacks capture by reference, which holds because they run before the
    // call that made them returns.
    switch (node.kind) {
      case Node::operand: {
        if (at >= operands_.size()) {
          refuse(scoreOf(at, claimed, missingWord), "missing " + node.name);
          return false;
        }
        // Takes one operand first and lengthens the run only when the rest refuses. For "FILE...
        // DEST" with a b c, FILE takes a and DEST b, done() refuses the extra c, then FILE takes a
        // b and DEST c, which fits.
        for (size_t end = at; end < operands_.size() && (end == at || node.repeats); ++end) {
          if (std::string refused = numberRefusal(node.name, operands_[end]); !refused.empty()) {
            // A longer run would hold this word as well, so no further length is tried.
            refuse(scoreOf(end, claimed, wrongNumber), refused);
            return false;
          }
          if (next(end + 1, claimed)) return true;
        }
        return false;
      }
      case Node::keyword: {
        if (at >= operands_.size() ||
            std::find(node.choices.begin(), node.choices.end(), operands_[at]) == node.choices.end()) {
          refuseKeyword(at, claimed, node.choices);
          return false;
        }
        return next(at + 1, claimed);
      }
      case Node::option: {
        // Options are looked up by name and leave AT as it is, so their place among the operands
        // on the command line does not matter.
        if (!given_.count(node.name)) {
          // With only --code given for "[--outcome O [--code N]]", the trigger is --code and the
          // message "--code goes with --outcome"; without a trigger the option itself is reported
          // missing.
          refuse(scoreOf(at, claimed, missingWord),
                 trigger.empty() || trigger == node.name ? "missing " + node.name + (node.value.empty() ? "" : " " + node.value)
                                                         : trigger + " goes with " + node.name);
          return false;
        }
        std::set<std::string> more = claimed;
        more.insert(node.name);
        return next(at, more);
      }
      case Node::sequence:
        return sequence(node, 0, at, claimed, trigger, next);
      case Node::either:
        for (const Node& branch : node.children)
          if (match(branch, at, claimed, trigger, next)) return true;
        return false;
      case Node::optional: {
        // Options already claimed do not count, so one that the usage shows in two places does not
        // force the second part as well.
        std::string cause;
        for (const std::string& name : node.options)
          if (given_.count(name) && !claimed.count(name)) {
            cause = name;
            break;
          }
        // A part of options alone is taken exactly when one of them is given.
        if (!node.holdsOperands) return cause.empty() ? next(at, claimed) : match(node.children[0], at, claimed, cause, next);
        return repeat(node, at, claimed, cause, next) || next(at, claimed);
      }
    }
    return false;
  }

  // Takes the part once, then again if it repeats, and turns to the rest only when no further
  // round fits. A round that took no operand (after == at) is not repeated, because the recursion
  // would never end.
  bool repeat(const Node& node, size_t at, const std::set<std::string>& claimed, const std::string& trigger,
              const Next& next) {
    return match(node.children[0], at, claimed, trigger, [&](size_t after, const std::set<std::string>& more) {
      if (node.repeats && after > at && repeat(node, after, more, trigger, next)) return true;
      return next(after, more);
    });
  }

  bool sequence(const Node& node, size_t index, size_t at, const std::set<std::string>& claimed,
                const std::string& trigger, const Next& next) {
    if (index == node.children.size()) return next(at, claimed);
    return match(node.children[index], at, claimed, trigger, [&](size_t after, const std::set<std::string>& more) {
      return sequence(node, index + 1, after, more, trigger, next);
    });
  }

  const std::vector<std::string>& operands_;
  const Node& root_;
  std::set<std::string> given_;
  std::map<std::string, std::string> companions_;
  long bestScore_ = -1;
  std::string best_ = "the arguments do not fit the usage";
  std::vector<std::string> keywords_;
};

}  // namespace
}  // namespace synopsis

// Option values are checked here because the matcher sees only option names. A bad number is
// therefore reported before any misplaced word, with its option added: "'x' is not a whole number
// (--code)".
std::string qorSynopsisRefusal(const QorCommand& command, const QorArguments& args) {
  using namespace synopsis;
  const Node root = Parser(command).parse();
  std::vector<std::pair<std::string, std::string>> values;
  optionValues(root, values);
  for (const auto& [option, placeholder] : values)
    if (auto given = args.optionLists.find(option); given != args.optionLists.end())
      for (const std::string& value : given->second)
        if (std::string refused = numberRefusal(placeholder, value); !refused.empty()) return refused + " (" + option + ")";
  return Matcher(args, root).refusal();
}

std::optional<uint64_t> unsignedArgument(const std::string& text) {
  // Not the string utilities' scanner: it saturates, and a number past the
  // range must not turn into another (all ones).
  uint64_t value = 0;
  // The digit test already refuses signs and blanks, so what can still fail below is the range:
  // 18446744073709551615 is read, one more gives nullopt.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
