/*
 * Turns LaTeX math source into a tree of formula nodes by recursive descent. parse_latex runs one
 * FormulaParser: lex cuts the source into spans, read and unread give a single token of lookahead,
 * and the grammar methods append finished nodes to the innermost list of a FormulaBuilder. A
 * construct first lets its operands land on that list, then a maker takes them back off the end
 * and appends the combined node, so the order of operands and the closing of groups matter.
 * Methods signal failure by returning false, and parse decides from token_, refused_ and
 * clean_end_ whether the source is still accepted.
 */
#include "engine/math/FormulaParser.h"

#include <string_view>

#include "engine/math/MathSymbols.h"
#include "engine/math/NameTable.h"

namespace veltrix::latex {

namespace {

enum class TokenKind : uint32_t {
  Command,       // \name, or \, \! \: \; \| (one-character names); span: the name
  Text,          // a run of letters, digits and "."; one other ASCII byte; a run of high-bit bytes; \# \$ ...
  WhiteSpace,
  OpenBrace,
  CloseBrace,
  OpenBracket,
  CloseBracket,
  Ampersand,
  RowSeparator,  // two backslashes; span: the second
  Underscore,
  Caret,
  Prime,         // ' or U+2032
  OpenMath,      // \( ; span: "("
  CloseMath,     // \) ; span: ")"
  Error,         // a backslash before anything else
  End,           // a NUL byte or the end of the source
};

// Refers to the source by position and copies no characters. For a command the span starts after
// the backslash, so unread goes back by the saved position and not by this offset.
struct Token {
  uint64_t offset = 0;
  uint64_t length = 0;
  TokenKind kind = TokenKind::Error;
};

// Keyword codes; ranges of them share a meaning.
enum Keyword : int {
  kBegin = 0,
  kEnd = 1,
  kLeft = 2,
  kMiddle = 3,
  kRight = 4,
  // The offset within a range is cast to the matching enumeration, so codes 5 to 8 must follow
  // DelimiterSize: \bigg is 7, and 7 - 5 = 2 is DelimiterSize::bigg. Fonts, sums and accents
  // depend on the same arrangement.
  kFirstSize = 5,     // big, Big, bigg, Bigg
  kFirstSpacing = 9,  // quad, qquad, ",", "!", ":", ";"
  kFirstFont = 15,    // mathnormal ... mathscr
  kFirstEnvironment = 25,
  kLastEnvironment = 37,
  kBordermatrix = 38,
  kSubstack = 39,
  kFirstRefused = 40,  // limits, cr, boldsymbol, text, over, choose, hdotsfor
  kSqrt = 47,
  kFrac = 48,
  kBinom = 49,
  kLim = 50,
  kFirstSum = 51,       // sum, prod, bigcup, bigcap
  kFirstIntegral = 55,  // int, oint, iint, iiint, iiiint, idotsint
  kFirstAccent = 61,    // hat ... widetilde
  kUnderline = 80,
  kLangle = 81,  // to urcorner (88): symbols that are also delimiters
  kRangle = 82,
  kLfloor = 83,
  kRfloor = 84,
  kLceil = 85,
  kRceil = 86,
  kUlcorner = 87,
  kUrcorner = 88,
  kVerticalBar = 89,  // \|
};

struct KeywordEntry {
  std::string_view name;
  int code;
};

constexpr KeywordEntry kKeywords[] = {
    {"!", 12}, {",", 11}, {":", 13}, {";", 14}, {"Big", 6}, {"Bigg", 8}, {"Bmatrix", 30}, {"Bmatrix*", 31},
    {"Vmatrix", 34}, {"Vmatrix*", 35}, {"acute", 74}, {"array", 37}, {"bar", 73}, {"begin", 0}, {"big", 5},
    {"bigcap", 54}, {"bigcup", 53}, {"bigg", 7}, {"binom", 49}, {"bmatrix", 28}, {"bmatrix*", 29},
    {"boldsymbol", 42}, {"bordermatrix", 38}, {"breve", 70}, {"check", 77}, {"choose", 45}, {"cr", 41},
    {"ddddot", 66}, {"dddot", 65}, {"ddot", 64}, {"dot", 63}, {"end", 1}, {"frac", 48}, {"grave", 62},
    {"hat", 61}, {"hdotsfor", 46}, {"idotsint", 60}, {"iiiint", 59}, {"iiint", 58}, {"iint", 57}, {"int", 55},
    {"langle", 81}, {"lceil", 85}, {"left", 2}, {"lfloor", 83}, {"lim", 50}, {"limits", 40}, {"mathbb", 23},
    {"mathbf", 18}, {"mathcal", 21}, {"mathfrak", 22}, {"mathit", 17}, {"mathnormal", 15}, {"mathring", 75},
    {"mathrm", 16}, {"mathscr", 24}, {"mathsf", 19}, {"mathtt", 20}, {"matrix", 25}, {"middle", 3}, {"not", 67},
    {"oint", 56}, {"over", 44}, {"overleftarrow", 76}, {"overline", 69}, {"overrightarrow", 68}, {"pmatrix", 26},
    {"pmatrix*", 27}, {"prod", 52}, {"qquad", 10}, {"quad", 9}, {"rangle", 82}, {"rceil", 86}, {"rfloor", 84},
    {"right", 4}, {"smallmatrix", 36}, {"sqrt", 47}, {"substack", 39}, {"sum", 51}, {"text", 43}, {"tilde", 72},
    {"ulcorner", 87}, {"underline", 80}, {"urcorner", 88}, {"vec", 78}, {"vmatrix", 32}, {"vmatrix*", 33},
    {"widehat", 71}, {"widetilde", 79}, {"|", 89},
};
static_assert(names_are_sorted(kKeywords));

struct OperatorEntry {
  std::string_view name;
};

constexpr OperatorEntry kOperatorNames[] = {
    {"Pr"},      {"arccos"}, {"arcsin"}, {"arctan"}, {"arg"},       {"bmod"},      {"cos"},       {"cosh"},
    {"cot"},     {"coth"},   {"csc"},    {"deg"},    {"det"},       {"dim"},       {"exp"},       {"gcd"},
    {"hom"},     {"inf"},    {"injlim"}, {"ker"},    {"lg"},        {"lim"},       {"liminf"},    {"limsup"},
    {"ln"},      {"log"},    {"max"},    {"min"},    {"mod"},       {"pmod"},      {"pod"},       {"projlim"},
    {"sec"},     {"sin"},    {"sinh"},   {"sup"},    {"tan"},       {"tanh"},      {"varinjlim"}, {"varliminf"},
    {"varlimsup"}, {"varprojlim"},
};
static_assert(names_are_sorted(kOperatorNames));

int keyword_code(std::string_view name) {
  const KeywordEntry* entry = find_name(kKeywords, name);
  // A missing name gives -1 rather than 0, because 0 is the code of \begin.
  return entry ? entry->code : -1;
}

// lex scans runs with is_blank, is_letter and is_run_byte and relies on them being false for 0,
// the value byte_at gives beyond the source; otherwise a run would not stop there.
bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }
bool is_letter(uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
bool is_run_byte(uint8_t byte) { return is_letter(byte) || (byte >= '0' && byte <= '9') || byte == '.'; }
bool is_one_of(uint8_t byte, std::string_view set) { return byte != 0 && set.find(char(byte)) != std::string_view::npos; }

}  // namespace

// The stack of open lists the grammar fills; the bottom one is the root.
class FormulaBuilder {
 public:
  FormulaBuilder() { lists_.push_back(utility::make_intrusive<ConcatenationNode>()); }

  // A list is not linked to the one below it until end_group, so after a failure the root holds
  // just what had been completed at its own level.
  FormulaNodeRef root() const { return lists_[0]; }
  size_t current_size() const { return lists_.back()->children.size(); }

  void begin_group() { lists_.push_back(utility::make_intrusive<ConcatenationNode>()); }
  // Closes the innermost list; a list of one node gives way to that node.
  bool end_group() {
    utility::IntrusivePtr<ConcatenationNode> list = std::move(lists_.back());
    lists_.pop_back();
    // Braces around one node thus add no level: {x} is x itself. An empty list is kept as a
    // childless ConcatenationNode, which gives {} and a script without a base a node to stand on.
    if (list->children.size() == 1) return append(std::move(list->children[0]));
    return append(std::move(list));
  }
  // False when the node would make the tree deeper than allowed.
  bool append(FormulaNodeRef node) {
    ConcatenationNode& list = *lists_.back();
    // The list sits one level above the node: a node of height 127 raises the list to 128 and
    // fits, while one of height 128 would need 129 and is turned down before it is added.
    uint32_t height = node->height() + 1;
    if (height > kMaxFormulaDepth) return false;
    if (height > list.height_) list.height_ = height;
    list.children.push_back(std::move(node));
    return true;
  }
  // Null when the current list is empty.
  FormulaNodeRef take_last() {
    FormulaNodeList& children = lists_.back()->children;
    if (children.empty()) return nullptr;
    FormulaNodeRef last = std::move(children.back());
    children.pop_back();
    return last;
  }

 private:
  utility::SmallBuffer<utility::IntrusivePtr<ConcatenationNode>, 16> lists_;
};

namespace {

// Recursive descent over the source; every failure returns false at once. A
// soft failure leaves the verdict to the top level, which accepts a source that
// merely ends inside an unfinished construct; a hard one (too deep, an operand
// that left no node) refuses the source whatever the token.
class FormulaParser {
 public:
  FormulaParser(std::string_view source, bool delimited) : source_(source), delimited_(delimited) {}

  FormulaNodeRef parse();
  // True when the tree leaves part of the source out: rows of a grid without
  // a layout, or a construct the source ends inside of.
  bool left_out() const { return left_out_; }

 private:
  // Gives 0 beyond the end, so lookahead needs no length checks, and a NUL inside the source looks
  // the same as its end.
  uint8_t byte_at(uint64_t position) const { return position < source_.size() ? uint8_t(source_[position]) : 0; }
  std::string_view span(const Token& token) const { return source_.substr(token.offset, token.length); }
  Token lex();
  const Token& read();
  // Steps back over the last token together with the white space before it. One step is
  // remembered, so a second unread in a row moves nothing. token_ keeps the token put back, and
  // parse relies on that to see what stopped a list.
  void unread() { position_ = saved_; }
  const Token& peek() {
    read();
    unread();
    return token_;
  }
  bool refuse() {
    refused_ = true;
    return false;
  }
  bool is_terminator(const Token& token) const;
  int command_keyword(const Token& token) const {
    return token.kind == TokenKind::Command ? keyword_code(span(token)) : -1;
  }

  bool append(FormulaNodeRef node) { return builder_.append(std::move(node)) || refuse(); }
  bool end_group() { return builder_.end_group() || refuse(); }
  bool append_text(const Token& token) { return append(utility::make_intrusive<TextNode>(token.offset, token.length)); }

  bool parse_list();
  bool parse_atom(bool accept_terminator, bool whole_runs);
  bool parse_operand(bool whole_runs);
  bool parse_atom_operand();
  bool parse_scripts();
  bool parse_primes(bool commands);
  bool parse_braced_group();
  bool parse_command(const Token& command, bool accept_terminator);
  bool parse_keyword(int code, const Token& command, bool accept_terminator);
  bool parse_left();
  bool read_delimiter(DelimiterKind* kind);
  bool parse_sqrt();
  bool parse_bounds(bool* has_lower, bool* has_upper);
  bool parse_environment();
  bool parse_grid_body(bool until_brace, size_t* rows);
  bool drop_rows(size_t rows);

  // Makers: take their operands off the current list (last first) and append
  // the new node; a missing operand refuses the source.
  template <typename Node, typename... Args>
  bool make_unary(Args... args) {
    FormulaNodeRef body = builder_.take_last();
    if (!body) return refuse();
    return append(utility::make_intrusive<Node>(std::move(body), args...));
  }
  template <typename Node>
  bool make_pair() {
    // For "x^2" the list ends in x, 2: the script comes off first, then the base. In "ab^2" the
    // base is the whole run ab, since lex makes one text token of it.
    FormulaNodeRef second = builder_.take_last();
    FormulaNodeRef first = builder_.take_last();
    if (!first || !second) return refuse();
    return append(utility::make_intrusive<Node>(std::move(first), std::move(second)));
  }
  bool make_root(bool has_index);
  template <typename Node, typename Kind>
  bool make_bounded(Kind kind, bool has_lower, bool has_upper);
  bool make_binomial();

  std::string_view source_;
  bool delimited_;
  bool left_out_ = false;
  // Lists open around the current atom; whether the end came where the
  // top-level list could take it.
  uint32_t list_depth_ = 0;
  bool clean_end_ = false;
  uint64_t position_ = 0;
  uint64_t saved_ = 0;
  Token token_;
  FormulaBuilder builder_;
  uint32_t level_ = 0;  // atoms being parsed, one inside the other
  bool refused_ = false;
};

}  // namespace

Token FormulaParser::lex() {
  const uint64_t start = position_;
  const uint8_t byte = byte_at(start);
  auto token = [&](TokenKind kind, uint64_t offset, uint64_t length, uint64_t next) {
    position_ = next;
    return Token{offset, length, kind};
  };
  auto run = [&](uint64_t from, bool (*member)(uint8_t)) {
    uint64_t end = from;
    while (member(byte_at(end))) ++end;
    return end;
  };
  // The end stays where it is, so nothing ever reads past it.
  if (byte == 0) return token(TokenKind::End, start, 1, start);
  if (is_blank(byte)) {
    uint64_t end = run(start, is_blank);
    return token(TokenKind::WhiteSpace, start, end - start, end);
  }
  switch (byte) {
    case '{': return token(TokenKind::OpenBrace, start, 1, start + 1);
    case '}': return token(TokenKind::CloseBrace, start, 1, start + 1);
    case '[': return token(TokenKind::OpenBracket, start, 1, start + 1);
    case ']': return token(TokenKind::CloseBracket, start, 1, start + 1);
    case '&': return token(TokenKind::Ampersand, start, 1, start + 1);
    case '_': return token(TokenKind::Underscore, start, 1, start + 1);
    case '^': return token(TokenKind::Caret, start, 1, start + 1);
    case '\'': return token(TokenKind::Prime, start, 1, start + 1);
    default: break;
  }
  if (byte == '\\') {
    const uint8_t next = byte_at(start + 1);
    // For "\alpha" at position 0 the run ends at 6, so the span has offset 1 and length 6 - 0 - 1
    // = 5.
    if (is_letter(next)) {
      uint64_t end = run(start + 1, is_letter);
      return token(TokenKind::Command, start + 1, end - start - 1, end);
    }
    if (is_one_of(next, ",!:;|")) return token(TokenKind::Command, start + 1, 1, start + 2);
    if (next == '\\') return token(TokenKind::RowSeparator, start + 1, 1, start + 2);
    if (next == '(') return token(TokenKind::OpenMath, start + 1, 1, start + 2);
    if (next == ')') return token(TokenKind::CloseMath, start + 1, 1, start + 2);
    if (is_one_of(next, "#$%&_{}[]")) return token(TokenKind::Text, start + 1, 1, start + 2);
    return token(TokenKind::Error, start, 1, start + 1);
  }
  if (is_run_byte(byte)) {
    uint64_t end = run(start, is_run_byte);
    return token(TokenKind::Text, start, end - start, end);
  }
  // These three bytes are U+2032 in UTF-8. They are recognised where a token starts; further
  // inside a run of high-bit bytes they stay part of the text.
  if (byte == 0xE2 && byte_at(start + 1) == 0x80 && byte_at(start + 2) == 0xB2) {
    return token(TokenKind::Prime, start, 3, start + 3);
  }
  if (byte >= 0x80) {
    // Undecoded: bytes that are not UTF-8 are text like any other.
    uint64_t end = run(start, [](uint8_t b) { return b >= 0x80; });
    return token(TokenKind::Text, start, end - start, end);
  }
  return token(TokenKind::Text, start, 1, start + 1);
}

const Token& FormulaParser::read() {
  saved_ = position_;
  do {
    token_ = lex();
  } while (token_.kind == TokenKind::WhiteSpace);
  return token_;
}

bool FormulaParser::is_terminator(const Token& token) const {
  switch (token.kind) {
    case TokenKind::CloseBrace:
    case TokenKind::CloseBracket:
    case TokenKind::Ampersand:
    case TokenKind::RowSeparator:
    case TokenKind::CloseMath: return true;
    case TokenKind::Command: {
      int code = command_keyword(token);
      return code == kEnd || code == kRight;
    }
    // End is not a terminator: a list that meets it goes on to parse_atom and fails there, which
    // is how an unclosed group is told from a closed one.
    default: return false;
  }
}

FormulaNodeRef FormulaParser::parse() {
  for (;;) {
    if (delimited_ && read().kind != TokenKind::OpenMath) return nullptr;
    // In an undelimited source a normal finish is false as well: for "x+y" the list runs into End,
    // parse_atom sets clean_end_, and the verdict falls to the checks on token_ below.
    bool ended = parse_list();
    if (refused_) return nullptr;
    while (token_.kind == TokenKind::CloseBracket) {
      // Read the bracket again from where it stands: a failed construct may
      // have consumed it already, and the token after it may be the end.
      position_ = token_.offset;
      if (!append_text(read())) return nullptr;
      TokenKind next = peek().kind;
      // Scripts after the bracket are bound to it here; parse_list would begin with the script and
      // give it an empty base.
      if ((next == TokenKind::Underscore || next == TokenKind::Caret) && !parse_scripts()) return nullptr;
      ended = parse_list();
      if (refused_) return nullptr;
    }
    // A source that ends inside an unfinished construct is accepted without it.
    if (!ended && !clean_end_) left_out_ = true;
    if (delimited_) {
      if (read().kind != TokenKind::CloseMath) return nullptr;
      read();
    }
    if (token_.kind == TokenKind::OpenMath) {
      if (!delimited_) return nullptr;
      unread();
      continue;
    }
    // Reaching End also accepts a truncated source: "x+{y" gives x and +, because the group
    // holding y was still open, and left_out_ is set.
    if (token_.kind == TokenKind::End) return builder_.root();
    return nullptr;
  }
}

bool FormulaParser::parse_list() {
  struct Depth {
    uint32_t& depth;
    explicit Depth(uint32_t& d) : depth(++d) {}
    ~Depth() { --depth; }
  } depth(list_depth_);
  // A terminator is accepted in place of the first atom, so an empty list as in {} succeeds
  // without adding a node.
  if (!parse_atom(true, true)) return false;
  for (;;) {
    if (!parse_scripts()) return false;
    // The terminator stays unread, because the caller has to check that it is the one closing its
    // construct.
    if (is_terminator(peek())) return true;
    if (!parse_atom(true, true)) return false;
  }
}

bool FormulaParser::parse_atom(bool accept_terminator, bool whole_runs) {
  // Every recursion of the grammar passes through here.
  struct Level {
    uint32_t& level;
    explicit Level(uint32_t& l) : level(++l) {}
    ~Level() { --level; }
  } level(level_);
  // Counts recursion, not tree height: nested braces around one node collapse, so the height test
  // would miss them. 127 pairs of braces around x put x at level 128 and pass; one more pair is
  // refused.
  if (level_ > kMaxFormulaDepth) return refuse();

  // A copy, because later reads overwrite token_ while parse_command still uses the span of the
  // command.
  const Token token = read();
  switch (token.kind) {
    case TokenKind::Text:
      // A run of high-bit bytes counts as one character.
      if (whole_runs || token.length == 1 || byte_at(token.offset) >= 0x80) return append_text(token);
      // Only the first character: «x^23» puts «2» in the superscript and reads «3» again.
      position_ = token.offset + 1;
      return append(utility::make_intrusive<TextNode>(token.offset, 1));
    case TokenKind::OpenBracket:
    case TokenKind::Prime: return append_text(token);
    case TokenKind::OpenBrace: unread(); return parse_braced_group();
    case TokenKind::CloseBrace:
    case TokenKind::CloseBracket:
    case TokenKind::Ampersand:
    case TokenKind::RowSeparator:
    case TokenKind::CloseMath: unread(); return accept_terminator;
    case TokenKind::Underscore:
    case TokenKind::Caret:
      if (!accept_terminator) return false;
      // A script with nothing before it gets an empty base.
      unread();
      // The empty group becomes the base, and parse_list calls parse_scripts next to take the
      // script: "^2" is a superscript over a childless list.
      builder_.begin_group();
      return end_group();
    case TokenKind::Command: return parse_command(token, accept_terminator);
    default:  // \(, an error or the end
      if (token.kind == TokenKind::End && accept_terminator && list_depth_ == 1) clean_end_ = true;
      return false;
  }
}

// An atom that must leave exactly one node: an environment, which leaves none,
// cannot stand where a script, a bound or a body is wanted.
bool FormulaParser::parse_operand(bool whole_runs) {
  size_t before = builder_.current_size();
  if (!parse_atom(false, whole_runs)) return false;
  // Without the count a maker could take an older node as its operand: after "x^" a \begin ...
  // \end adds nothing to the list, and x would be taken for the script.
  return builder_.current_size() == before + 1 || refuse();
}

// Scripts that follow belong to the operand, so \big x^2 sizes the whole power and not just x.
bool FormulaParser::parse_atom_operand() { return parse_operand(true) && parse_scripts(); }

bool FormulaParser::parse_scripts() {
  for (;;) {
    const Token token = read();
    switch (token.kind) {
      case TokenKind::Underscore:
        // The script takes a single character of an ASCII run. The result is the base of the next
        // script: "x_1^2" becomes SuperScript(SubScript(x, 1), 2), one level deeper per script.
        if (!parse_operand(false) || !make_pair<SubScriptNode>()) return false;
        break;
      case TokenKind::Caret:
        if (!parse_operand(false) || !make_pair<SuperScriptNode>()) return false;
        break;
      case TokenKind::Prime:
        if (!parse_primes(false)) return false;
        break;
      case TokenKind::Command:
        if (span(token) != "prime") {
          unread();
          return true;
        }
        if (!parse_primes(true)) return false;
        break;
      default: unread(); return true;
    }
  }
}

// The prime just read and the ones that follow it become one superscript.
bool FormulaParser::parse_primes(bool commands) {
  builder_.begin_group();
  Token prime = token_;
  for (;;) {
    FormulaNodeRef node;
    if (commands) {
      node = utility::make_intrusive<SymbolNode>(prime.offset, prime.length);
    } else {
      node = utility::make_intrusive<TextNode>(prime.offset, prime.length);
    }
    if (!append(std::move(node))) return false;
    // A run keeps to one spelling; where ' and \prime meet, it ends, and parse_scripts starts a
    // new superscript over the one just made.
    prime = read();
    bool more = commands ? prime.kind == TokenKind::Command && span(prime) == "prime" : prime.kind == TokenKind::Prime;
    if (!more) break;
  }
  unread();
  // The group has to close first: that puts the primes as one node after the base, where make_pair
  // looks. "f''" gives f a script of two text nodes.
  return end_group() && make_pair<SuperScriptNode>();
}

bool FormulaParser::parse_braced_group() {
  if (read().kind != TokenKind::OpenBrace) return false;
  builder_.begin_group();
  if (!parse_list()) return false;
  // parse_list stops at "]", which is text here. The list is not resumed afterwards, so such
  // brackets are taken directly before the closing brace, as in {a]}.
  while (read().kind == TokenKind::CloseBracket) {
    if (!append_text(token_)) return false;
  }
  if (token_.kind != TokenKind::CloseBrace) return false;
  // Success leaves one node, even for {}, so callers need no count like the one in parse_operand.
  return end_group();
}

bool FormulaParser::parse_command(const Token& command, bool accept_terminator) {
  std::string_view name = span(command);
  int code = keyword_code(name);
  if (code >= 0) return parse_keyword(code, command, accept_terminator);
  if (find_name(kOperatorNames, name)) return append(utility::make_intrusive<OperatorNode>(command.offset, command.length));
  if (find_math_symbol(name)) return append(utility::make_intrusive<SymbolNode>(command.offset, command.length));
  return false;
}

bool FormulaParser::parse_keyword(int code, const Token& command, bool accept_terminator) {
  // Indexed by code - kFirstSpacing, widths in em: \; is 14, and 14 - 9 = 5 selects 5/18. The
  // width of \! is negative.
  static const float kSpacings[] = {1.0f, 2.0f, 1.0f / 6, -1.0f / 6, 2.0f / 9, 5.0f / 18};
  // A table and not a cast, since the keyword order differs from IntegralKind: \oint is 56, index
  // 1, hence ClosedPath, though that enumerator comes last.
  static const IntegralKind kIntegrals[] = {IntegralKind::Single,    IntegralKind::ClosedPath, IntegralKind::Double,
                                            IntegralKind::Triple,    IntegralKind::Quadruple,  IntegralKind::Ellipsis};
  if (code >= kFirstSize && code < kFirstSpacing) {
    return parse_atom_operand() && make_unary<SizedNode>(DelimiterSize(code - kFirstSize));
  }
  if (code >= kFirstSpacing && code < kFirstFont) {
    return append(utility::make_intrusive<SpacingNode>(kSpacings[code - kFirstSpacing]));
  }
  if (code >= kFirstFont && code < kFirstEnvironment) {
    return parse_braced_group() && make_unary<FontNode>(FontStyle(code - kFirstFont));
  }
  if (code >= kFirstEnvironment && code <= kLastEnvironment) return false;
  if (code >= kFirstRefused && code < kSqrt) return false;
  if (code >= kFirstSum && code < kFirstIntegral) {
    bool lower, upper;
    return parse_bounds(&lower, &upper) && make_bounded<SumNode>(SumKind(code - kFirstSum), lower, upper);
  }
  if (code >= kFirstIntegral && code < kFirstAccent) {
    bool lower, upper;
    return parse_bounds(&lower, &upper) && make_bounded<IntegralNode>(kIntegrals[code - kFirstIntegral], lower, upper);
  }
  if (code >= kFirstAccent && code < kUnderline) {
    return parse_braced_group() && make_unary<AscentNode>(AccentKind(code - kFirstAccent));
  }
  if (code >= kLangle && code <= kUrcorner) {
    return append(utility::make_intrusive<SymbolNode>(command.offset, command.length));
  }
  switch (code) {
    case kBegin: return parse_environment();
    case kEnd:
    // No token was read since the command, so unread puts back \end or \right itself for the
    // enclosing construct to check.
    case kRight: unread(); return accept_terminator;
    case kLeft: return parse_left();
    case kMiddle: return parse_atom_operand() && make_unary<AutomaticSizedNode>();
    case kBordermatrix:
    case kSubstack: {
      size_t rows = 0;
      if (read().kind != TokenKind::OpenBrace || !parse_grid_body(true, &rows)) return false;
      return read().kind == TokenKind::CloseBrace && drop_rows(rows);
    }
    case kSqrt: return parse_sqrt();
    case kFrac: return parse_braced_group() && parse_braced_group() && make_pair<FractionNode>();
    case kBinom: return parse_braced_group() && parse_braced_group() && make_binomial();
    case kLim:
      // With an underscore the limit takes the operand and its scripts as body; otherwise lim
      // stays an ordinary operator and the token just read goes back.
      if (read().kind == TokenKind::Underscore) return parse_atom_operand() && make_unary<LimitNode>();
      unread();
      return append(utility::make_intrusive<OperatorNode>(command.offset, command.length));
    case kUnderline: return parse_braced_group() && make_unary<UnderlineNode>();
    case kVerticalBar:
      // Two bars over the same source span, grouped into one node so that a following script
      // applies to the pair.
      builder_.begin_group();
      return append_text(command) && append_text(command) && end_group();
    default: return false;
  }
}

bool FormulaParser::parse_left() {
  DelimiterKind left, right;
  if (!read_delimiter(&left)) return false;
  builder_.begin_group();
  // The group closes before \right is read, so the body already lies on the outer list when
  // make_unary takes it. The left and right delimiters need not match.
  if (!parse_list() || !end_group()) return false;
  if (command_keyword(read()) != kRight) return false;
  if (!read_delimiter(&right)) return false;
  return make_unary<GroupNode>(left, right);
}

// The delimiter after \left or \right. A delimiter it does not know leaves an
// error token (consuming nothing) for the top level to see.
bool FormulaParser::read_delimiter(DelimiterKind* kind) {
  // Reads bytes, because lex would join the dot of "\left.x" with x into one text run. It sets
  // saved_ and token_ itself, as read would.
  saved_ = position_;
  while (is_blank(byte_at(position_))) ++position_;
  const uint64_t start = position_;
  const uint8_t byte = byte_at(start);
  uint64_t length = 1;
  bool known = true;
  switch (byte) {
    // Leaving End in token_ lets parse accept an undelimited source that is cut off right after
    // \left.
    case 0: token_ = Token{start, 1, TokenKind::End}; return false;
    case '(':
    case ')': *kind = DelimiterKind::Parenthesis; break;
    case '[':
    case ']': *kind = DelimiterKind::Square; break;
    case '|': *kind = DelimiterKind::Bar; break;
    case '.': *kind = DelimiterKind::None; break;
    case '\\': {
      const uint8_t next = byte_at(start + 1);
      length = 2;
      if (next == '{' || next == '}') {
        *kind = DelimiterKind::Curly;
      } else if (next == '|') {
        *kind = DelimiterKind::Parallel;
      } else {
        uint64_t end = start + 1;
        while (is_letter(byte_at(end))) ++end;
        length = end - start;
        const std::string_view name = source_.substr(start + 1, end - start - 1);
        // Bars are symbols, not keywords: only here do they name a delimiter.
        if (name == "vert" || name == "lvert" || name == "rvert") {
          *kind = DelimiterKind::Bar;
          // Leaves the switch over the byte, so the keyword lookup below, which would call the
          // name unknown, is skipped.
          break;
        }
        if (name == "Vert" || name == "lVert" || name == "rVert") {
          *kind = DelimiterKind::Parallel;
          break;
        }
        switch (keyword_code(name)) {
          case kLangle:
          case kRangle: *kind = DelimiterKind::Angle; break;
          case kLfloor:
          case kRfloor: *kind = DelimiterKind::Floor; break;
          case kLceil:
          case kRceil: *kind = DelimiterKind::Ceil; break;
          case kUlcorner:
          case kUrcorner: *kind = DelimiterKind::UpperCorner; break;
          default: known = false;
        }
      }
      break;
    }
    default: known = false;
  }
  if (!known) {
    token_ = Token{start, 1, TokenKind::Error};
    return false;
  }
  token_ = Token{start, length, TokenKind::Text};
  position_ = start + length;
  return true;
}

bool FormulaParser::parse_sqrt() {
  // Without an index the radicand is one operand: \sqrt 23 puts 2 under the root and leaves 3 to
  // the next atom.
  if (peek().kind != TokenKind::OpenBracket) return parse_operand(false) && make_root(false);
  read();
  builder_.begin_group();
  // The index list ends here because "]" counts as a terminator. Closing the group makes the index
  // a single node, whatever its length.
  if (!parse_list() || read().kind != TokenKind::CloseBracket || !end_group()) return false;
  return parse_braced_group() && make_root(true);
}

bool FormulaParser::parse_bounds(bool* has_lower, bool* has_upper) {
  *has_lower = *has_upper = false;
  TokenKind next = read().kind;
  if (next == TokenKind::Underscore) {
    if (!parse_operand(false)) return false;
    *has_lower = true;
    next = read().kind;
  }
  // The lower bound has to come first. In \sum^b_a the method returns after the upper bound, and a
  // later parse_scripts makes _a a subscript of the whole sum node.
  if (next == TokenKind::Caret) {
    if (!parse_operand(false)) return false;
    *has_upper = true;
    return true;
  }
  unread();
  return true;
}

bool FormulaParser::parse_environment() {
  if (read().kind != TokenKind::OpenBrace) return false;
  const Token name = read();
  const int code = name.kind == TokenKind::Text ? keyword_code(span(name)) : -1;
  if (code < kFirstEnvironment || code > kLastEnvironment) return false;
  if (read().kind != TokenKind::CloseBrace) return false;
  size_t rows = 0;
  if (!parse_grid_body(false, &rows)) return false;
  if (command_keyword(read()) != kEnd || read().kind != TokenKind::OpenBrace) return false;
  const Token closing = read();
  if (closing.kind != TokenKind::Text || keyword_code(span(closing)) != code) return false;
  return read().kind == TokenKind::CloseBrace && drop_rows(rows);
}

// Rows of cells, each cell one atom with its scripts, up to \end or, for
// \substack and \bordermatrix, the closing brace, which is left unread.
bool FormulaParser::parse_grid_body(bool until_brace, size_t* rows) {
  for (;;) {
    // A row is a group of its own, so end_group leaves one node per row and *rows equals the
    // number drop_rows has to take back.
    builder_.begin_group();
    ++*rows;
    for (;;) {
      // A cell needs an atom: an empty cell, or a row separator directly before the end of the
      // grid, makes the grid fail.
      if (!parse_atom(false, true) || !parse_scripts()) return false;
      const Token token = read();
      if (token.kind == TokenKind::Ampersand) continue;
      if (token.kind == TokenKind::RowSeparator) break;
      bool last = until_brace ? token.kind == TokenKind::CloseBrace : command_keyword(token) == kEnd;
      if (!last) return false;
      unread();
      return end_group();
    }
    if (!end_group()) return false;
  }
}

// Grids other than \binom have no layout: their rows leave the tree.
bool FormulaParser::drop_rows(size_t rows) {
  for (size_t i = 0; i < rows; ++i) {
    if (!builder_.take_last()) return refuse();
  }
  left_out_ = left_out_ || rows > 0;
  return true;
}

bool FormulaParser::make_root(bool has_index) {
  FormulaNodeRef radicand = builder_.take_last();
  // Taken only when an index was parsed; otherwise x in "x\sqrt 2" would become the index.
  FormulaNodeRef index = has_index ? builder_.take_last() : nullptr;
  if (!radicand || (has_index && !index)) return refuse();
  return append(utility::make_intrusive<RootNode>(std::move(radicand), std::move(index)));
}

template <typename Node, typename Kind>
bool FormulaParser::make_bounded(Kind kind, bool has_lower, bool has_upper) {
  // The upper bound was appended last, so it comes off first. An absent bound stays null, and the
  // node before the operator is left alone.
  FormulaNodeRef upper = has_upper ? builder_.take_last() : nullptr;
  FormulaNodeRef lower = has_lower ? builder_.take_last() : nullptr;
  if ((has_upper && !upper) || (has_lower && !lower)) return refuse();
  return append(utility::make_intrusive<Node>(kind, std::move(lower), std::move(upper)));
}

bool FormulaParser::make_binomial() {
  FormulaNodeRef lower = builder_.take_last();
  FormulaNodeRef upper = builder_.take_last();
  if (!upper || !lower) return refuse();
  // Two rows of one cell inside parentheses: for \binom{n}{k} the cells have height 1, the matrix
  // 3 and the group 4.
  utility::SmallBuffer<MatrixRow, 16> rows;
  rows.emplace_back().push_back(std::move(upper));
  rows.emplace_back().push_back(std::move(lower));
  return append(utility::make_intrusive<GroupNode>(utility::make_intrusive<MatrixNode>(std::move(rows)),
                                                   DelimiterKind::Parenthesis, DelimiterKind::Parenthesis));
}

bool parse_latex(FormulaData& formula) {
  // Only the low byte of delimited counts; higher bits are ignored.
  FormulaParser parser(formula.source.view(), (formula.delimited & 0xFF) != 0);
  FormulaNodeRef root = parser.parse();
  if (!root) return false;
  // Written after success, so a failed parse leaves root and dropped_content as they were. The
  // leaves hold offsets into formula.source, so the tree has to be read together with that same
  // source.
  formula.root = std::move(root);
  formula.dropped_content = parser.left_out();
  return true;
}

}  // namespace veltrix::latex
