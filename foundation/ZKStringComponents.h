#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Unicode.h"

// Splitting and counting a string's lines, paragraphs, composed character
// sequences (user-perceived characters), words and sentences, with the
// segmentation rules of the current locale. Ranges are in UTF-16 units and
// default to the whole string; components are UTF-8.
enum class ZKStringComponentKind : uint64_t {
  Lines = 0,
  Paragraphs = 1,
  ComposedCharacterSequences = 2,
  Words = 3,
  Sentences = 4,
};

// The components in order.
std::vector<std::string> zk_components(std::string_view string, ZKStringComponentKind kind,
                                       std::optional<NSRange> range = std::nullopt);
// How many components there are.
uint64_t zk_numberOfComponents(std::string_view string, ZKStringComponentKind kind,
                               std::optional<NSRange> range = std::nullopt);
// Whether there are MORE than n components (true from n + 1 on); stops counting
// at the (n + 1)-th, so the cost is bounded by n, not by the text.
bool zk_isNumberOfComponentsAtLeast(std::string_view string, ZKStringComponentKind kind, uint64_t n,
                                    std::optional<NSRange> range = std::nullopt);

// The first n components (all of them when there are fewer); stops after the
// n-th, so the cost is bounded by n, not by the text.
std::vector<std::string> zk_firstComponents(std::string_view string, ZKStringComponentKind kind, uint64_t n,
                                            std::optional<NSRange> range = std::nullopt);

// The named forms of the kit, one family per kind.
#define ZK_STRING_COMPONENT_FAMILY(Plural, Singular, Kind)                                                        \
  inline std::vector<std::string> zk_##Plural(std::string_view s, std::optional<NSRange> r = std::nullopt) {      \
    return zk_components(s, ZKStringComponentKind::Kind, r);                                                      \
  }                                                                                                               \
  inline uint64_t zk_numberOf##Kind(std::string_view s, std::optional<NSRange> r = std::nullopt) {                \
    return zk_numberOfComponents(s, ZKStringComponentKind::Kind, r);                                              \
  }                                                                                                               \
  inline bool zk_isNumberOf##Kind##AtLeast(std::string_view s, uint64_t n, std::optional<NSRange> r = std::nullopt) { \
    return zk_isNumberOfComponentsAtLeast(s, ZKStringComponentKind::Kind, n, r);                                  \
  }                                                                                                               \
  inline bool zk_hasMoreThanOne##Singular(std::string_view s, std::optional<NSRange> r = std::nullopt) {          \
    return zk_isNumberOfComponentsAtLeast(s, ZKStringComponentKind::Kind, 1, r);                                  \
  }

ZK_STRING_COMPONENT_FAMILY(lines, Line, Lines)
ZK_STRING_COMPONENT_FAMILY(paragraphs, Paragraph, Paragraphs)
ZK_STRING_COMPONENT_FAMILY(composedCharacterSequences, ComposedCharacterSequence, ComposedCharacterSequences)
ZK_STRING_COMPONENT_FAMILY(words, Word, Words)
ZK_STRING_COMPONENT_FAMILY(sentences, Sentence, Sentences)

#undef ZK_STRING_COMPONENT_FAMILY
