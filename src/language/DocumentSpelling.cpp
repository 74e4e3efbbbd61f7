// Spelling around each open document.
#include "language/DocumentSpelling.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/text/CharClasses.h"
#include "core/FormatTypes.h"
#include "core/ProgramState.h"
#include "core/text/WebAddress.h"
#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "language/SpellAtCaret.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/SpellingText.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionServices.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// The typing animation's frames up to this one leave the text as it is.
constexpr std::uint8_t kLastQuietAnimationState = 3;

// The scan of each open document, by its serial.
struct TDocSpellings {
  std::unordered_map<std::int32_t, TDocSpelling> bySerial;
};

std::unordered_map<std::int32_t, TDocSpelling>& States() {
  return ProgramState().Part<TDocSpellings>().bySerial;
}

bool IsOpen(TDoc& document) {
  const auto& open = SpellServices().openDocuments;
  if (!open) return false;
  const std::vector<TDoc*> documents = open();
  return std::find(documents.begin(), documents.end(), &document) != documents.end();
}

// Apostrophes are decided by their neighbours, whatever class the table
// gives them at the moment.
bool IsWordCharNotApostrophe(char16_t c) {
  return IsNonWordChar(c) == kWordChar && !IsApostrophe(c);
}

// An address runs between blanks; it counts when it starts like one or
// holds an at sign between other characters (a mail address).
std::optional<TSpellWord> AddressAt(std::u16string_view text, std::int32_t paragraph,
                                    std::int32_t offset) {
  const auto isBlank = [](char16_t c) { return c == u' ' || c < 32 || c == 0xA0; };
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = std::min(offset, length);
  std::int32_t end = start;
  while (start > 0 && !isBlank(text[static_cast<std::size_t>(start - 1)])) --start;
  while (end < length && !isBlank(text[static_cast<std::size_t>(end)])) ++end;
  if (end == start) return std::nullopt;
  const std::u16string_view token =
      text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  const std::size_t at = token.find(u'@');
  const bool mail = at != std::u16string_view::npos && at > 0 && at + 1 < token.size();
  if (!HasURLPrefix(token) && !mail) return std::nullopt;
  return TSpellWord{
      {MakePos(paragraph, start), MakePos(paragraph, end)}, std::u16string(token), 0, true};
}

}  // namespace

TDocSpelling& DocSpelling(const TDoc& document) { return States()[document.Serial]; }

void ForgetDocSpelling(const TDoc& document) {
  States().erase(document.Serial);
  TCaretSpelling& caret = CaretSpelling();
  if (caret.document == &document) caret = {};
}

void RestartSpellingScan(TDoc& document) {
  if (document.Flag(kFlagSpellScanSuspended)) return;
  TDocSpelling& spelling = DocSpelling(document);
  if (spelling.noSpelling || !IsOpen(document)) return;
  spelling.sawMisspellings = false;
  spelling.sawOtherLanguages = false;
  if (spelling.stepRunning) spelling.repaintPending = true;
  spelling.state = kScanning;
  spelling.scanPosition =
      document.EditedHeaderFooter ? document.EditedHeaderFooter->start : MakePos(0, 0);
  TCaretSpelling& caret = CaretSpelling();
  if (caret.document == &document) caret.pending = false;
  document.NotifyStateChanged();
}

void MaybeRestartSpellingScan(TDoc& document) {
  if (DocSpelling(document).state != kScanNotStarted) RestartSpellingScan(document);
}

void RepaintIfIdle(TDoc& document) {
  TDocSpelling& spelling = DocSpelling(document);
  if (spelling.stepRunning || ViewOf(document).TypingAnimation.State > kLastQuietAnimationState) return;
  spelling.repaintPending = false;
  Repaint(document);
}

std::optional<TSpellWord> FindWordForSpelling(TDoc& document, const TDocPos& position) {
  if (position.paragraph < 0 || position.paragraph >= document.ParCount()) return std::nullopt;
  const TParText paragraphText = document.Par(position.paragraph).GetText();
  const std::u16string_view text = paragraphText.View();
  // The paragraph's end mark is no part of a word.
  const auto length = static_cast<std::int32_t>(text.empty() ? 0 : text.size() - 1);
  if (SpellingOptions() & kSpellIgnoreAddresses) {
    if (auto address = AddressAt(text.substr(0, static_cast<std::size_t>(length)),
                                 position.paragraph, position.offset))
      return address;
  }
  const auto at = [&](std::int32_t i) { return text[static_cast<std::size_t>(i)]; };
  const std::int32_t offset = std::clamp(position.offset, 0, length);
  std::int32_t start = offset;
  std::int32_t end = offset;
  // Apostrophes join letters ("don't", "l'homme" is split later by the
  // spellchecker's own rules), never stand at a word's ends.
  while (start > 0 &&
         (IsWordCharNotApostrophe(at(start - 1)) ||
          (IsApostrophe(at(start - 1)) && start > 1 && IsWordCharNotApostrophe(at(start - 2)) &&
           start < length && IsWordCharNotApostrophe(at(start)))))
    --start;
  while (end < length && (IsWordCharNotApostrophe(at(end)) ||
                          (IsApostrophe(at(end)) && end > start && end + 1 < length &&
                           IsWordCharNotApostrophe(at(end + 1)))))
    ++end;
  if (end == start) return std::nullopt;
  TSpellWord word;
  word.range = {MakePos(position.paragraph, start), MakePos(position.paragraph, end)};
  word.text = std::u16string(
      text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  // A forced spellchecker lives only during a run of the manager.
  const TSpellcheckManager* manager = ExistingSpellcheckManager();
  if (const TSpellchecker* forced = manager ? manager->forcedSpellchecker : nullptr) {
    word.language = forced->Language();
  } else {
    word.language = CharFormatAtParOffset(document, position.paragraph,
                                          std::min(start + 1, end))[kCharLanguage];
  }
  return word;
}

void InstallDocumentSpelling() {
  TUndoServices undo = UndoServices();
  undo.restartSpellScan = RestartSpellingScan;
  SetUndoServices(std::move(undo));

  TSpellServices spelling = SpellServices();
  spelling.findWordForSpelling = FindWordForSpelling;
  spelling.spellScanNotStarted = [](TDoc& document) {
    return DocSpelling(document).state == kScanNotStarted;
  };
  spelling.repaintActiveDocument = [] {
    const auto& active = SpellServices().activeDocument;
    if (TDoc* document = active ? active() : nullptr) RepaintIfIdle(*document);
  };
  SetSpellServices(std::move(spelling));

  TSpellAtCaretServices caret = SpellAtCaretServices();
  caret.repaintRange = RepaintRange;
  caret.now = TickCountMs;
  SetSpellAtCaretServices(std::move(caret));

  // A word waiting at the caret is reported once a selection appears or the
  // caret leaves its paragraph or its span.
  TSelectionServices selection = SelectionServices();
  selection.commitPendingSpelling = [](TDoc& document, const TDocPos&) {
    CommitPendingSpellingIfLeft(document);
  };
  SetSelectionServices(std::move(selection));
}

}  // namespace qm
