/*
 * Turns a parsed chapter into an indented, brace-delimited text dump of its blocks, image texts,
 * footnotes and text runs. The printer acts as the parser's delegate: a run sets up an empty
 * output string, then each start or end call from the parser appends lines and moves a shared
 * indent level up or down. The finished string is kept and returned again on later requests. A
 * failed parse, or start and end calls that do not pair up, discards the partial output, so
 * callers get a complete dump or nothing. Unknown block types and info keys are fatal, while text
 * that cannot be escaped is shown as a null marker.
 */
#include "reader/core/chapter/LXReaderQorChapterPrettyPrinter.h"

#include "foundation/ZKFatal.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

namespace {

// Names are gathered in a fixed order and joined with commas, so quote plus bold gives "quote,
// bold" whatever order the bits were set in. Format 0 gives an empty string, which is why the
// caller omits the line in that case.
std::string formatList(LXReaderQorChapterBlockFormat format) {
  std::vector<const char*> names;
  if (format & LXReaderQorChapterBlockFormatQuote) names.push_back("quote");
  if (format & LXReaderQorChapterBlockFormatBold) names.push_back("bold");
  if (format & LXReaderQorChapterBlockFormatIndent) names.push_back("head-indent");
  if (format & LXReaderQorChapterBlockFormatNoTextIndent) names.push_back("first-line-head-indent");
  // Alignment is one choice, not a set: the else-if chain prints at most one name, and left wins
  // over right, right over center.
  if (format & LXReaderQorChapterBlockFormatAlignLeft)
    names.push_back("text-alignment=left");
  else if (format & LXReaderQorChapterBlockFormatAlignRight)
    names.push_back("text-alignment=right");
  else if (format & LXReaderQorChapterBlockFormatAlignCenter)
    names.push_back("text-alignment=center");
  // Font size works the same way, with the first match in the chain being the one printed.
  if (format & LXReaderQorChapterBlockFormatFontSizeLarge)
    names.push_back("font-size=large");
  else if (format & LXReaderQorChapterBlockFormatFontSizeXLarge)
    names.push_back("font-size=extra-large");
  else if (format & LXReaderQorChapterBlockFormatFontSizeXXLarge)
    names.push_back("font-size=extra-extra-large");
  if (format & LXReaderQorChapterBlockFormatStyleHeader) names.push_back("style-header");
  if (format & LXReaderQorChapterBlockFormatStyleTitle) names.push_back("style-title");
  if (format & LXReaderQorChapterBlockFormatStyleSubtitle) names.push_back("style-subtitle");
  if (format & LXReaderQorChapterBlockFormatStyleAuthor) names.push_back("style-author");
  if (format & LXReaderQorChapterBlockFormatStyleTranslator) names.push_back("style-translator");
  if (format & LXReaderQorChapterBlockFormatAfterMetaContainer) names.push_back("style-meta-container-after");
  std::string list;
  for (const char* name : names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

// Table-driven version of the same joining. Bits without a table entry are silently left out of
// the list.
std::string kindList(LXReaderQorChapterTextKind kind) {
  static const std::pair<LXReaderQorChapterTextKind, const char*> kNames[] = {
      {LXReaderQorChapterTextKindEmphasize, "bold"},      {LXReaderQorChapterTextKindStrikethrough, "line-through"},
      {LXReaderQorChapterTextKindRegularScript, "regular-script"}, {LXReaderQorChapterTextKindCode, "code"},
      {LXReaderQorChapterTextKindLaTeX, "latex"},
  };
  std::string list;
  for (const auto& [bit, name] : kNames) {
    if (!(kind & bit)) continue;
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string numberDescription(const Value& value) {
  // Unsigned is tried first so that values above the signed 64-bit maximum print exactly; negative
  // integers reach the second test, and anything else uses the value's own description.
  if (value.isUInt()) return std::to_string(value.asUInt64());
  if (value.isInt()) return std::to_string(value.asInt64());
  return value.description();
}

std::string booleanDescription(const Value& value) { return value.asBool() ? "true" : "false"; }

// One line per block-info entry; an empty string for an entry the printer
// does not show.
std::string blockInfoLine(const std::string& key, const Value& value) {
  if (key == LXReaderQorChapterParserHeadlineBlockLevelInfoKey) return ".headline-level: " + numberDescription(value);
  if (key == LXReaderQorChapterParserCodeBlockLanguageInfoKey) return ".code-language: " + value.string();
  if (key == LXReaderQorChapterParserImageBlockDimensionInfoKey) {
    // The dimension is stored as a character code in a number: 83 is 'S' and prints "small".
    char code = static_cast<char>(value.asInt64());
    switch (code) {
      case 'S': return ".image-dimension: small";
      case 'M': return ".image-dimension: medium";
      case 'H': return ".image-dimension: large";
      default: ZKFatal("Unrecognized image dimension '%c'.", code);
    }
  }
  if (key == LXReaderQorChapterParserImageBlockLayoutInfoKey) {
    char code = static_cast<char>(value.asInt64());
    switch (code) {
      case 'L': return ".image-layout: left";
      case 'R': return ".image-layout: right";
      case 'C': return ".image-layout: center";
      default: ZKFatal("Unrecognized image layout '%c'.", code);
    }
  }
  if (key == LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey) return ".image-thumbnail-size: " + value.string();
  if (key == LXReaderQorChapterParserImageBlockSizeInfoKey) return ".image-size: " + value.string();
  if (key == LXReaderQorChapterParserImageBlockSequenceIDInfoKey)
    return ".image-sequence-id: " + std::to_string(value.asUInt64());
  if (key == LXReaderQorChapterParserImageBlockExpandableInfoKey) return ".image-expandable: " + booleanDescription(value);
  if (key == LXReaderQorChapterParserImageBlockTitleInfoKey) {
    // Escaping keeps a title with quotes or line breaks on one line. If the title ends in the
    // middle of a UTF-8 sequence, the line reads "(null)" and the dump carries on.
    std::optional<std::string> escaped = LXReaderQorChapterPrettyPrinterEscapedText(value.string());
    return ".image-title: \"" + escaped.value_or("(null)") + "\"";
  }
  if (key == LXReaderQorChapterParserContainerBlockIDInfoKey)
    return ".container-id: " + std::to_string(value.asUInt64());
  if (key == LXReaderQorChapterParserContainerBlockAnchorInfoKey)
    return ".container-anchor: " + booleanDescription(value);
  // Legend blocks carry which image text they stand in; the image text line
  // above them already says so.
  if (key == _LXReaderQorChapterParserImageTextSummarizedInfoKey) return {};
  // A key added to the parser's block info needs a branch above, even if it is only to be hidden,
  // or printing a block that carries it ends here.
  ZKFatal("Unrecognized block info key \"%s\".", key.c_str());
}

}  // namespace

// Escapes text for display between double quotes, using C-style sequences, so a"b becomes a\"b.
// Returns nullopt when a multi-byte sequence is cut off by the end of the text.
std::optional<std::string> LXReaderQorChapterPrettyPrinterEscapedText(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the number of bytes that follow: 0xC3 means 1, 0xE4 means 2. The
    // five- and six-byte forms from 0xF8 up are accepted too.
    size_t trailing = byte >= 0xFC ? 5 : byte >= 0xF8 ? 4 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    if (trailing) {
      // The last byte of the sequence sits at i + trailing and must lie inside the text. For 0xC3
      // 0xA9 at i = 0 the test is 1 >= 2, so both bytes are copied; a lone 0xC3 gives 1 >= 1 and
      // fails.
      if (i + trailing >= text.size()) {
        LXReaderQorLogWarning("Malformed UTF-8 sequences found in \"%s\".", text.c_str());
        return std::nullopt;
      }
      escaped.append(text, i, trailing + 1);
      i += trailing + 1;
      continue;
    }
    switch (byte) {
      case '\\': escaped += "\\\\"; break;
      case '"': escaped += "\\\""; break;
      case '\'': escaped += "\\'"; break;
      case 7: escaped += "\\a"; break;
      case 8: escaped += "\\b"; break;
      case 9: escaped += "\\t"; break;
      case 10: escaped += "\\n"; break;
      case 11: escaped += "\\v"; break;
      case 12: escaped += "\\f"; break;
      case 13: escaped += "\\r"; break;
      default: escaped += static_cast<char>(byte); break;
    }
    ++i;
  }
  return escaped;
}

std::optional<std::string> LXReaderQorChapterPrettyPrinter::stringWithChapter(const Ref<LXReaderQorChapter>& chapter) {
  return _LXReaderQorChapterPrettyPrinterImpl::initWithChapter(chapter)->string();
}

std::optional<std::string> _LXReaderQorChapterPrettyPrinterImpl::string() {
  // A string from an earlier successful run is reused without parsing again. A failed run leaves
  // the output unset, so the next call tries afresh.
  if (!output_ && !runPrettyPrinter()) {
    LXReaderQorLogWarning("Failed to make the pretty string representation.");
    return std::nullopt;
  }
  return output_;
}

bool _LXReaderQorChapterPrettyPrinterImpl::runPrettyPrinter() {
  Ref<LXReaderQorChapterParser> parser = LXReaderQorChapterParser::initWithChapter(chapter_);
  if (!parser) {
    LXReaderQorLogWarning("Failed to create underlying chapter parser instance.");
    return false;
  }
  // The output must be set before parsing starts, because appendLine drops lines while it is
  // unset.
  output_ = std::string();
  indentLevel_ = 0;
  unbalanced_ = false;
  parser->setDelegate(selfAs<_LXReaderQorChapterPrettyPrinterImpl>());
  // A successful parse is not enough: every opened brace must be closed again, and no end call may
  // have arrived at level 0.
  if (parser->parse() && indentLevel_ == 0 && !unbalanced_) return true;
  output_.reset();
  indentLevel_ = 0;
  LXReaderQorLogWarning("Underlying chapter parser failed.");
  return false;
}

void _LXReaderQorChapterPrettyPrinterImpl::appendLine(const std::string& line) {
  if (!output_) return;
  // Pads with one space less than width times level, so width 2 at level 2 gives 3 spaces. The
  // condition keeps the subtraction from wrapping below zero when either factor is 0.
  if (indentLevel_ && indentWidth_) output_->append(indentWidth_ * indentLevel_ - 1, ' ');
  *output_ += line;
  *output_ += '\n';
}

void _LXReaderQorChapterPrettyPrinterImpl::chapterParserDidStartBlock(LXReaderQorChapterParser*,
                                                                      LXReaderQorChapterBlockType type,
                                                                      uint64_t blockID,
                                                                      LXReaderQorChapterBlockFormat format,
                                                                      const Ref<const Value>& blockInfo) {
  static const char* const kTypeNames[] = {"Paragraph", "Headline", "Code", "Image", "PageBreak"};
  // Guards the array lookup below; the table must stay in the order of the block type enum.
  if (type > LXReaderQorChapterBlockTypePageBreak) ZKFatal("Unrecognized block type %llu.", (unsigned long long)type);
  appendLine(std::string(kTypeNames[type]) + " Block {");
  increaseIndentLevel();
  // LXReaderQorNotFound marks a block without an ID, which gets no line.
  if (blockID != LXReaderQorNotFound) appendLine(".id: " + std::to_string(blockID));
  if (format != 0) appendLine(".format: " + formatList(format));
  if (blockInfo && blockInfo->isDictionary()) {
    for (const auto& [key, value] : blockInfo->dictionaryItems()) {
      std::string line = blockInfoLine(key, value);
      // Hidden entries come back empty; appending them would leave blank lines in the dump.
      if (!line.empty()) appendLine(line);
    }
  }
}

void _LXReaderQorChapterPrettyPrinterImpl::chapterParserDidEndBlock(LXReaderQorChapterParser*) {
  // An end with nothing open marks the whole run as failed, whatever calls follow.
  if (indentLevel_ == 0) unbalanced_ = true;
  // The level drops before the brace is written, so it lines up with the line that opened the
  // block.
  decreaseIndentLevel();
  appendLine("} /* End of Block */");
}

void _LXReaderQorChapterPrettyPrinterImpl::chapterParserDidStartImageText(LXReaderQorChapterParser*,
                                                                          bool isSummarized) {
  appendLine(std::string("Image ") + (isSummarized ? "Summarized " : "") + "Text {");
  increaseIndentLevel();
}

void _LXReaderQorChapterPrettyPrinterImpl::chapterParserDidEndImageText(LXReaderQorChapterParser*) {
  if (indentLevel_ == 0) unbalanced_ = true;
  decreaseIndentLevel();
  appendLine("} /* End of Image Text */");
}

void _LXReaderQorChapterPrettyPrinterImpl::chapterParserDidStartFootnote(LXReaderQorChapterParser*) {
  appendLine("Footnote {");
  increaseIndentLevel();
}

void _LXReaderQorChapterPrettyPrinterImpl::chapterParserDidEndFootnote(LXReaderQorChapterParser*) {
  if (indentLevel_ == 0) unbalanced_ = true;
  decreaseIndentLevel();
  appendLine("} /* End of Footnote */");
}

void _LXReaderQorChapterPrettyPrinterImpl::chapterParserFoundText(LXReaderQorChapterParser*, const std::string& text,
                                                                  LXReaderQorChapterTextKind kind) {
  appendLine("Text {");
  // A text run has no separate end call, so the level is raised and lowered within this one method
  // and cannot upset the balance check.
  increaseIndentLevel();
  if (kind != 0) appendLine(".kind: " + kindList(kind));
  std::optional<std::string> escaped = LXReaderQorChapterPrettyPrinterEscapedText(text);
  appendLine(".text: \"" + escaped.value_or("(null)") + "\"");
  decreaseIndentLevel();
  appendLine("} /* End of Text */");
}
