#include "platform/net/NSJSONSerialization.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Values nest no deeper than this: a value is freed recursively (and read so
// here), so a hostile document 100,000 levels deep would overflow the stack.
constexpr size_t kMaximumDepth = 512;
// Arrays of more items than this are gathered in their own storage.
constexpr size_t kLongArray = 4096;

// Reads JSON text straight into a Value, in one pass over the bytes. Each
// value is made once, in its place: a string without escapes is copied from
// the text into it, and the items of open arrays and the members of open
// objects wait on one shared stack each until their container ends, which is
// then made at its final size. Nesting is bounded, so the recursion is too.
class Reader {
 public:
  Reader(const char* begin, const char* end) : begin_(begin), p_(begin), end_(end) {}

  std::optional<Value> document() {
    skipSpace();
    std::optional<Value> root;
    if (!value(0, [&](auto&&... made) { root.emplace(std::forward<decltype(made)>(made)...); })) return std::nullopt;
    skipSpace();
    if (p_ != end_) return fail("text after the value"), std::nullopt;
    return root;
  }
  // What is wrong and where, once document() has failed.
  std::string error() const { return std::string(problem_) + " at byte " + std::to_string(problemOffset_); }

 private:
  bool fail(const char* problem) {
    problem_ = problem;
    problemOffset_ = static_cast<size_t>(p_ - begin_);
    return false;
  }
  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool at(char c) const { return p_ != end_ && *p_ == c; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // Reads one value and hands what makes it (a string view, a number, a
  // finished container...) to `place`, which constructs it where it belongs.
  // Containers are finished before they are placed, so a place on a stack is
  // taken only once the items inside it are off that stack.
  template <class Place>
  bool value(size_t depth, Place&& place) {
    if (p_ == end_) return fail("a value expected");
    switch (*p_) {
      case '{':
      case '[': {
        if (depth >= kMaximumDepth) return fail("nesting too deep");
        if (*p_ == '{') {
          Value::Dictionary members;
          if (!object(members, depth + 1)) return false;
          place(std::move(members));
        } else {
          Value::Array items;
          if (!array(items, depth + 1)) return false;
          place(std::move(items));
        }
        return true;
      }
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        place(text);
        return true;
      }
      case 't': return literal("true") && (place(true), true);
      case 'f': return literal("false") && (place(false), true);
      case 'n': return literal("null") && (place(nullptr), true);
      default: return number(place);
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      return fail("a value expected");
    p_ += word.size();
    return true;
  }

  bool array(Value::Array& out, size_t depth) {
    ++p_;
    skipSpace();
    if (at(']')) {
      ++p_;
      return true;
    }
    const size_t first = items_.size();
    // A long array leaves the shared stack for its own storage, so that its
    // items are not all moved once more when it ends.
    std::vector<Value>* into = &items_;
    auto push = [&into](auto&&... made) { into->emplace_back(std::forward<decltype(made)>(made)...); };
    for (;;) {
      if (!value(depth, push)) return false;
      if (into == &items_ && items_.size() - first == kLongArray) {
        out.reserve(2 * kLongArray);
        moveItems(first, out);
        into = &out;
      }
      skipSpace();
      if (at(']')) break;
      if (!at(',')) return fail("',' or ']' expected");
      ++p_;
      skipSpace();
    }
    ++p_;
    if (into == &items_) {
      out.reserve(items_.size() - first);
      moveItems(first, out);
    }
    return true;
  }

  // The items from `first` on, moved off the stack to the end of `out`.
  void moveItems(size_t first, Value::Array& out) {
    auto from = items_.begin() + static_cast<std::ptrdiff_t>(first);
    out.insert(out.end(), std::make_move_iterator(from), std::make_move_iterator(items_.end()));
    items_.erase(from, items_.end());
  }

  bool object(Value::Dictionary& out, size_t depth) {
    ++p_;
    skipSpace();
    if (at('}')) {
      ++p_;
      return true;
    }
    const size_t first = members_.size();
    std::string_view name;
    std::string escapedName;
    auto push = [&](auto&&... made) {
      members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(name),
                            std::forward_as_tuple(std::forward<decltype(made)>(made)...));
    };
    for (;;) {
      if (!at('"')) return fail("a name expected");
      if (!string(name)) return false;
      // A name with escapes sits in the scratch buffer, which the value's
      // strings reuse: it is kept aside until its member is made.
      if (name.data() == scratch_.data()) name = escapedName.assign(name);
      skipSpace();
      if (!at(':')) return fail("':' expected");
      ++p_;
      skipSpace();
      if (!value(depth, push)) return false;
      skipSpace();
      if (at('}')) break;
      if (!at(',')) return fail("',' or '}' expected");
      ++p_;
      skipSpace();
    }
    ++p_;
    out = dictionaryOfMembers(first);
    return true;
  }

  // The members from `first` on, off the stack, in name order; a repeated name
  // keeps its last value. A reply lists many objects with the same names in
  // the same order, so the order found for the last object of as many members
  // is tried before sorting; the dictionary checks it is right either way.
  Value::Dictionary dictionaryOfMembers(size_t first) {
    auto from = members_.begin() + static_cast<std::ptrdiff_t>(first);
    const size_t count = members_.size() - first;
    Shape* shape = count < std::size(shapes_) ? &shapes_[count] : nullptr;
    Value::Dictionary dictionary;
    if (shape && shape->fits(from)) {
      Value::Dictionary::Storage ordered;
      ordered.reserve(count);
      for (uint32_t source : shape->sources) ordered.push_back(std::move(from[static_cast<std::ptrdiff_t>(source)]));
      dictionary = Value::Dictionary::fromUnsorted(std::move(ordered));
    } else {
      if (shape) {
        shape->names.resize(count);
        for (size_t i = 0; i < count; ++i) shape->names[i] = from[static_cast<std::ptrdiff_t>(i)].first;
      }
      dictionary = Value::Dictionary::fromUnsorted(from, members_.end());
      if (shape) shape->learn(dictionary);
    }
    members_.erase(from, members_.end());
    return dictionary;
  }

  // The names of an object in the order they came, and for each place in name
  // order the member that goes there.
  struct Shape {
    std::vector<std::string> names;
    std::vector<uint32_t> sources;

    bool fits(Value::Dictionary::Storage::const_iterator members) const {
      if (sources.empty()) return false;
      for (size_t i = 0; i < names.size(); ++i)
        if (members[static_cast<std::ptrdiff_t>(i)].first != names[i]) return false;
      return true;
    }
    // Only shapes without repeated names are kept: there every member has a place.
    void learn(const Value::Dictionary& dictionary) {
      sources.clear();
      if (dictionary.size() != names.size()) return;
      sources.resize(names.size());
      for (size_t i = 0; i < names.size(); ++i)
        sources[static_cast<size_t>(dictionary.find(names[i]) - dictionary.begin())] = static_cast<uint32_t>(i);
    }
  };

  // Steps over bytes that stand for themselves in a string (printable ASCII
  // but the quote and the backslash), sixteen or eight at a time where it can.
  static const char* skipPlain(const char* p, const char* end) {
#if defined(__SSE2__)
    // As signed bytes, the control characters and every byte from 0x80 on
    // are below a space.
    const __m128i space = _mm_set1_epi8(' '), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i special = _mm_or_si128(_mm_cmplt_epi8(x, space),
                                     _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
      if (int mask = _mm_movemask_epi8(special)) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    while (end - p >= 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      uint64_t quote = x ^ (kOnes * '"'), backslash = x ^ (kOnes * '\\');
      uint64_t special = ((x - kOnes * 0x20) & ~x) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | x;
      if (special & kHighs) break;
      p += 8;
    }
    while (p != end) {
      auto c = static_cast<unsigned char>(*p);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++p;
    }
    return p;
  }

  // One well-formed UTF-8 sequence of two to four bytes at p_, stepped over.
  bool multibyte() {
    auto* p = reinterpret_cast<const unsigned char*>(p_);
    unsigned char lead = p[0], low = 0x80, high = 0xBF;
    size_t trailing;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trailing = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trailing = 2;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trailing = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return fail("invalid UTF-8 in a string");
    }
    if (static_cast<size_t>(end_ - p_) <= trailing || p[1] < low || p[1] > high) return fail("invalid UTF-8 in a string");
    for (size_t i = 2; i <= trailing; ++i)
      if ((p[i] & 0xC0) != 0x80) return fail("invalid UTF-8 in a string");
    p_ += trailing + 1;
    return true;
  }

  bool hex4(uint32_t& code) {
    if (end_ - p_ < 4) return fail("an escape cut short");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *p_++;
      uint32_t digit;
      if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
      else return fail("a bad \\u escape");
      code = code << 4 | digit;
    }
    return true;
  }

  // The escape at p_, appended to the scratch buffer.
  bool unescape() {
    if (end_ - p_ < 2) return fail("an escape cut short");
    char kind = p_[1];
    p_ += 2;
    switch (kind) {
      case '"': scratch_ += '"'; return true;
      case '\\': scratch_ += '\\'; return true;
      case '/': scratch_ += '/'; return true;
      case 'b': scratch_ += '\b'; return true;
      case 'f': scratch_ += '\f'; return true;
      case 'n': scratch_ += '\n'; return true;
      case 'r': scratch_ += '\r'; return true;
      case 't': scratch_ += '\t'; return true;
      case 'u': break;
      default: return fail("an unknown escape");
    }
    uint32_t code;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return fail("a lone low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail("a high surrogate without its low one");
      p_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("a high surrogate without its low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    char bytes[4];
    size_t length;
    if (code < 0x80) {
      bytes[0] = static_cast<char>(code);
      length = 1;
    } else if (code < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | code >> 6);
      bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
      length = 2;
    } else if (code < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | code >> 12);
      bytes[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
      length = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | code >> 18);
      bytes[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
      length = 4;
    }
    scratch_.append(bytes, length);
    return true;
  }

  // The string at p_: a view of the text itself when it holds no escapes, else
  // of the scratch buffer, valid until the next string.
  bool string(std::string_view& out) {
    const char* start = ++p_;
    const char* run = start;
    bool escaped = false;
    for (;;) {
      p_ = skipPlain(p_, end_);
      if (p_ == end_) return fail("a string without its closing quote");
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c == '\\') {
        if (!escaped) scratch_.clear();
        escaped = true;
        scratch_.append(run, p_);
        if (!unescape()) return false;
        run = p_;
      } else if (c < 0x20) {
        return fail("a control character in a string");
      } else if (!multibyte()) {
        return false;
      }
    }
    if (escaped) {
      scratch_.append(run, p_);
      out = scratch_;
    } else {
      out = std::string_view(start, static_cast<size_t>(p_ - start));
    }
    ++p_;
    return true;
  }

  // Integers keep their kind: signed, or unsigned above the signed range; any
  // other number (a fraction, an exponent, an integer beyond 64 bits) is a double.
  template <class Place>
  bool number(Place& place) {
    const char* start = p_;
    bool negative = at('-');
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return fail("a value expected");
    uint64_t integer = 0;
    int64_t integerDigits = 0;  // without leading zeros
    bool fits = true;
    if (*p_ == '0') {
      ++p_;
    } else {
      for (; p_ != end_ && isDigit(*p_); ++p_, ++integerDigits) {
        auto digit = static_cast<uint64_t>(*p_ - '0');
        if (integer > (UINT64_MAX - digit) / 10) fits = false;
        if (fits) integer = integer * 10 + digit;
      }
    }
    bool isDouble = !fits;
    int64_t fractionZeros = 0;  // before the first other digit of the fraction
    if (at('.')) {
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return fail("a digit expected after '.'");
      isDouble = true;
      bool significant = false;
      for (; p_ != end_ && isDigit(*p_); ++p_) {
        significant = significant || *p_ != '0';
        if (!significant) ++fractionZeros;
      }
    }
    int64_t exponent = 0;
    if (at('e') || at('E')) {
      ++p_;
      bool negativeExponent = at('-');
      if (at('-') || at('+')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return fail("a digit expected in an exponent");
      isDouble = true;
      for (; p_ != end_ && isDigit(*p_); ++p_)
        if (exponent < 1000000) exponent = exponent * 10 + (*p_ - '0');
      if (negativeExponent) exponent = -exponent;
    }
    if (!isDouble && !negative) {
      if (integer <= static_cast<uint64_t>(INT64_MAX)) place(static_cast<int64_t>(integer));
      else place(integer);
      return true;
    }
    if (!isDouble && integer <= uint64_t{1} << 63) {
      place(static_cast<int64_t>(0 - integer));
      return true;
    }
    double number;
    auto [end, problem] = std::from_chars(start, p_, number);
    if (problem == std::errc::result_out_of_range) {
      // Beyond a double's range: too large is refused, too small is zero.
      int64_t magnitude = (integerDigits > 0 ? integerDigits : -fractionZeros) + exponent;
      if (magnitude > 0) return fail("a number too large");
      number = negative ? -0.0 : 0.0;
    } else if (problem != std::errc() || end != p_) {
      return fail("a malformed number");
    }
    place(number);
    return true;
  }

  const char* const begin_;
  const char* p_;
  const char* const end_;
  std::vector<Value> items_;  // of the arrays still open, innermost last
  Value::Dictionary::Storage members_;  // of the objects still open, innermost last
  Shape shapes_[33];                     // by member count
  std::string scratch_;       // the last string that held escapes
  const char* problem_ = "";
  size_t problemOffset_ = 0;
};

template <class Writer>
bool write(Writer& writer, const Value& value, size_t depth = 0) {
  if (depth > kMaximumDepth) return false;
  switch (value.type()) {
    case Value::Type::Null: return writer.Null();
    case Value::Type::Bool: return writer.Bool(value.boolValue());
    case Value::Type::Int: return writer.Int64(value.asInt64());
    case Value::Type::UInt: return writer.Uint64(value.asUInt64());
    case Value::Type::Double: return writer.Double(value.asDouble());
    case Value::Type::String: return writer.String(value.string().data(), static_cast<rapidjson::SizeType>(value.string().size()));
    case Value::Type::Array:
      writer.StartArray();
      for (const Value& item : value.arrayItems())
        if (!write(writer, item, depth + 1)) return false;
      return writer.EndArray();
    case Value::Type::Dictionary:
      writer.StartObject();
      for (const auto& [key, item] : value.dictionaryItems()) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        if (!write(writer, item, depth + 1)) return false;
      }
      return writer.EndObject();
    default: return false;
  }
}

}  // namespace

std::optional<Value> NSJSONSerialization::JSONObjectWithData(const Data& data, Ref<NSError>* error) {
  auto text = data.view();
  Reader reader(text.data(), text.data() + text.size());
  auto value = reader.document();
  if (!value && error)
    *error = NSError::withDescription(NSCocoaErrorDomain, 3840, "JSON text is malformed: " + reader.error());
  return value;
}

std::optional<std::string> NSJSONSerialization::dataWithJSONObject(const Value& value, bool prettyPrinted) {
  rapidjson::StringBuffer buffer;
  if (prettyPrinted) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    if (!write(writer, value)) return std::nullopt;
  } else {
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!write(writer, value)) return std::nullopt;
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}
