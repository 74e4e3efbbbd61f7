// A paragraph's spell-check state: the checked stretch and the misspelt
// words, packed so that a few short words cost no allocation.
#include <algorithm>

#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

// Keeps one paragraph's checked stretch and misspelt words, and drops them lazily: the methods
// that add to them first compare the paragraph's generation with the global one and reset stale
// state. Up to three short words live in two 32-bit fields: the header has the form bit, two
// flags, the count in bits 24 and 25 and the first word in its low 16 bits, and misspellingItems
// has the second and third. In the other form the header's low 29 bits count the entries of
// misspellingArray.
constexpr std::uint32_t kInlineForm = 0x80000000u;
constexpr std::uint32_t kUnlistedMarks = 0x40000000u;
constexpr std::uint32_t kNoLanguageWords = 0x20000000u;
constexpr std::uint32_t kKeptBits = kUnlistedMarks | kNoLanguageWords;
constexpr std::uint32_t kArrayCountMask = 0x1FFFFFFFu;
constexpr int kInlineCountShift = 24;
constexpr std::int32_t kMaxInlineItems = 3;
constexpr std::int32_t kInlineOffsetLimit = 1024;
constexpr std::int32_t kInlineLengthLimit = 64;

std::uint32_t generation = 1;

std::uint16_t Pack(const TMisspelling& item) {
  // Offset 10 with length 5 packs to 10 * 64 + 5 = 645. The inline limits make 1023 * 64 + 63 =
  // 65535 the largest value, so an item that FitsInline refuses would lose bits in the cast.
  return static_cast<std::uint16_t>(item.offset * kInlineLengthLimit + item.length);
}

TMisspelling Unpack(std::uint32_t packed) {
  packed &= 0xFFFFu;
  return {static_cast<std::int32_t>(packed / kInlineLengthLimit),
          static_cast<std::int32_t>(packed % kInlineLengthLimit)};
}

// A word without a spellchecker takes the array form, which keeps its flag.
bool FitsInline(const TMisspelling& item) {
  return !item.noSpellchecker && item.offset >= 0 && item.offset < kInlineOffsetLimit && item.length >= 0 &&
         item.length < kInlineLengthLimit;
}

}  // namespace

std::uint32_t SpellCheckGeneration() { return generation; }
// A new value makes the paragraphs' state stale without visiting them; each is reset when it is
// next synced.
void SetSpellCheckGeneration(std::uint32_t value) { generation = value; }

void TPar::ResetSpellCheck() {
  checkedStart = checkedEnd = 0;
  misspellingHeader = misspellingItems = 0;
  misspellingArray.clear();
  misspellingArray.shrink_to_fit();
  spellSpare.reset();
}

void TPar::SyncSpellCheckGeneration() {
  if (spellGeneration == generation) return;
  spellGeneration = generation;
  ResetSpellCheck();
  if (!document || (flags & kParIsListLabel)) return;
  const std::int32_t index = Index();
  if (index > document->HighestSpellResetPar) document->HighestSpellResetPar = index;
}

void TPar::MarkSpellChecked(std::int32_t from, std::int32_t to) {
  if (from == to) return;
  SyncSpellCheckGeneration();
  // Both ends at 0 stand for nothing checked yet.
  if (checkedStart == 0 && checkedEnd == 0) {
    checkedStart = from;
    checkedEnd = to;
    return;
  }
  const auto within = [&](std::int32_t x) { return x >= checkedStart && x <= checkedEnd; };
  // Only one stretch is kept, so one that neither touches nor encloses it is ignored: with 10 to
  // 20 checked, 20 to 30 extends it to 10 to 30, but 40 to 50 changes nothing.
  if (within(from) || within(to) || (from <= checkedStart && to >= checkedEnd)) {
    checkedStart = std::min(checkedStart, from);
    checkedEnd = std::max(checkedEnd, to);
  }
}

bool TPar::SpellCheckCovers(std::int32_t from, std::int32_t to) const {
  return spellGeneration == generation && checkedStart <= from && to <= checkedEnd;
}

void TPar::GetMisspellings(TMisspellingList& out) const {
  out.hasUnlistedMarks = (misspellingHeader & kUnlistedMarks) != 0;
  out.hasWordsWithoutLanguage = (misspellingHeader & kNoLanguageWords) != 0;
  if (misspellingHeader & kInlineForm) {
    out.count = static_cast<std::int32_t>((misspellingHeader >> kInlineCountShift) & 3u);
    out.unpacked = {Unpack(misspellingHeader), Unpack(misspellingItems),
                    Unpack(misspellingItems >> 16)};
    // Here items points into `out` itself, in the other form into the paragraph's array, so the
    // list holds only until either changes.
    out.items = out.unpacked.data();
  } else {
    out.count = static_cast<std::int32_t>(misspellingHeader & kArrayCountMask);
    out.items = misspellingArray.data();
  }
}

void TPar::AddMisspelling(const TMisspelling& item, bool markOnly) {
  SyncSpellCheckGeneration();
  if (markOnly) {
    misspellingHeader |= kUnlistedMarks;
    return;
  }
  TMisspellingList listed;
  GetMisspellings(listed);
  if (std::find(listed.items, listed.items + listed.count, item) != listed.items + listed.count)
    return;
  // An empty list may start inline; once words are in the array, later ones join them there until
  // a reset.
  const bool inlineNow = listed.count == 0 || (misspellingHeader & kInlineForm);
  const std::uint32_t keep = misspellingHeader & kKeptBits;
  if (inlineNow && listed.count < kMaxInlineItems && FitsInline(item)) {
    const std::uint32_t packed = Pack(item);
    std::uint32_t low = misspellingHeader & 0xFFFFu;
    if (listed.count == 0) {
      low = packed;
      misspellingItems = 0;
    } else if (listed.count == 1) {
      misspellingItems = packed;
    } else {
      misspellingItems = (misspellingItems & 0xFFFFu) | (packed << 16);
    }
    misspellingHeader = keep | kInlineForm |
                        (static_cast<std::uint32_t>(listed.count + 1) << kInlineCountShift) | low;
    return;
  }
  // Copied first, because listed.items may point into the very array that is replaced below.
  std::vector<TMisspelling> items(listed.items, listed.items + listed.count);
  items.push_back(item);
  misspellingArray = std::move(items);
  misspellingItems = 0;
  misspellingHeader = keep | static_cast<std::uint32_t>(misspellingArray.size());
}

void TPar::NoteWordsWithoutLanguage() {
  SyncSpellCheckGeneration();
  misspellingHeader |= kNoLanguageWords;
}

}  // namespace qm
