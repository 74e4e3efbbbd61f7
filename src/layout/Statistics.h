// Document statistics: pages, words, sentences, characters with and without
// spaces, paragraphs, lines, notes, tables and pictures of the selection or
// of the main text and notes, and the statistics message that shows them
// with the file's size, format and dates.
#pragma once

#include <cstdint>
#include <string>

#include "document/Document.h"

namespace qm {

struct TDocStatistics {
  std::int32_t pages = 0;
  std::int32_t words = 0;
  std::int32_t sentences = 0;
  std::int32_t charsWithoutSpaces = 0;
  std::int32_t charsWithSpaces = 0;
  std::int32_t paragraphs = 0;
  std::int32_t lines = 0;
  std::int32_t footnotes = 0;
  std::int32_t endnotes = 0;
  std::int32_t pictures = 0;
  std::int32_t tables = 0;
  std::int64_t fileSize = 0;
  std::int32_t format = 0;  // TDocFormat
};

// Counts the selection, or with nothing selected the main text and the
// notes (not the headers and footers). kFlagQuickWordCount counts only the
// words and characters without laying out; kFlagStatisticsForFields counts
// no paragraphs, lines, tables or sentences. With `progress` the progress
// bar follows the paragraphs.
TDocStatistics CollectStatistics(TDoc& document, bool progress);

// The words and characters of part of one paragraph, counted without laying
// out (a running count adds these up paragraph by paragraph).
TDocStatistics CountParagraphPart(TDoc& document, std::int32_t paragraph, std::int32_t from,
                                  std::int32_t to);

// The title and the text (lines separated by CR) of the statistics message.
struct TStatisticsMessage {
  std::string title;
  std::string text;
};
TStatisticsMessage StatisticsMessage(TDoc& document);
// Plays the statistics sound and shows the message.
void ShowStatistics(TDoc& document);

}  // namespace qm
