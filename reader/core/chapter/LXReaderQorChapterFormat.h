#pragma once

#include <cstdint>

// The values a chapter's content document yields: block types, block format
// bits, text kind bits and the keys of a block's info dictionary. The key
// strings are their own names; the chapter cache stores them on disk.

using LXReaderQorChapterBlockType = uint64_t;
enum : LXReaderQorChapterBlockType {
  LXReaderQorChapterBlockTypeParagraph = 0,
  LXReaderQorChapterBlockTypeHeadline = 1,
  LXReaderQorChapterBlockTypeCode = 2,
  LXReaderQorChapterBlockTypeImage = 3,
  LXReaderQorChapterBlockTypePageBreak = 4,
  LXReaderQorChapterBlockTypeContainer = 0xFFFF,
  LXReaderQorChapterBlockTypeUnspecified = ~uint64_t{0},
};

using LXReaderQorChapterBlockFormat = uint64_t;
enum : LXReaderQorChapterBlockFormat {
  LXReaderQorChapterBlockFormatQuote = 0x1,
  LXReaderQorChapterBlockFormatBold = 0x2,
  LXReaderQorChapterBlockFormatIndent = 0x4,
  LXReaderQorChapterBlockFormatNoTextIndent = 0x8,
  LXReaderQorChapterBlockFormatAlignLeft = 0x10,
  LXReaderQorChapterBlockFormatAlignRight = 0x20,
  LXReaderQorChapterBlockFormatAlignCenter = 0x40,
  LXReaderQorChapterBlockFormatAlignMask = 0x70,
  LXReaderQorChapterBlockFormatFontSizeLarge = 0x80,
  LXReaderQorChapterBlockFormatFontSizeXLarge = 0x100,
  LXReaderQorChapterBlockFormatFontSizeXXLarge = 0x200,
  LXReaderQorChapterBlockFormatFontSizeMask = 0x380,
  LXReaderQorChapterBlockFormatStyleHeader = 0x400,
  LXReaderQorChapterBlockFormatStyleTitle = 0x800,
  LXReaderQorChapterBlockFormatStyleSubtitle = 0x1000,
  LXReaderQorChapterBlockFormatStyleAuthor = 0x2000,
  LXReaderQorChapterBlockFormatStyleTranslator = 0x4000,
  LXReaderQorChapterBlockFormatMetaStyleMask = 0x7800,
  LXReaderQorChapterBlockFormatAfterMetaContainer = 0x8000,
};

using LXReaderQorChapterTextKind = uint64_t;
enum : LXReaderQorChapterTextKind {
  LXReaderQorChapterTextKindEmphasize = 0x1,
  LXReaderQorChapterTextKindStrikethrough = 0x2,
  LXReaderQorChapterTextKindRegularScript = 0x4,
  LXReaderQorChapterTextKindCode = 0x8,
  LXReaderQorChapterTextKindLaTeX = 0x10,
  // Marks a footnote run inside the parser; never delivered.
  LXReaderQorChapterTextKindFootnote = 0x80000000,
};

#define LX_CHAPTER_INFO_KEY(name) inline constexpr const char* name = #name
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserHeadlineBlockLevelInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserCodeBlockLanguageInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserImageBlockTitleInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserImageBlockDimensionInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserImageBlockLayoutInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserImageBlockSizeInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserImageBlockSequenceIDInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserImageBlockExpandableInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserContainerBlockAnchorInfoKey);
LX_CHAPTER_INFO_KEY(LXReaderQorChapterParserContainerBlockIDInfoKey);
// Legend blocks only: true for a caption ("legend"), false for a full legend.
LX_CHAPTER_INFO_KEY(_LXReaderQorChapterParserImageTextSummarizedInfoKey);
#undef LX_CHAPTER_INFO_KEY
