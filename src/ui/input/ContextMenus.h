// The document window's context menus: the menu of sections chosen by what
// lies under a right click (clipboard, text, picture, line, the marks at the
// selection, lists and tables), and the spelling menu of a flagged word
// with its suggestions.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "document/Positions.h"
#include "layout/DocHitTest.h"

class QMenu;

namespace qm {

class TDoc;

// The sections of the context menu, in the order they are shown; each is
// the popup menu of the same name.
enum TMenuSection : int {
  kSectionClipboard,
  kSectionTextFormat,
  kSectionPicture,
  kSectionHorizontalLine,
  kSectionField,
  kSectionHyperlink,
  kSectionToc,
  kSectionFootnote,
  kSectionEndnote,
  kSectionFootEndnote,
  kSectionBulletList,
  kSectionNumberedList,
  kSectionTable,
  kSectionIndex,
  kSectionHeading,
  kSectionDropCap,
  kSectionCount,
};
constexpr std::uint32_t SectionBit(TMenuSection section) { return 1u << section; }
std::string_view MenuSectionName(TMenuSection section);

// The clipboard section and the sections of the marks at the selection (or
// the caret): fields of the type (255: any field the marks name), links,
// tables of contents, notes, index entries, headings and drop caps.
std::uint32_t CollectMenuSections(TDoc& document, std::uint8_t fieldType);

// The popup menus of the set in showing order, an empty name for a
// separator: one goes between sections, except that a field, its link and
// its table of contents stay together.
std::vector<std::string_view> SectionMenuLayout(std::uint32_t sections);

// The section's popup menu, built on first use and kept.
QMenu& SectionMenu(std::string_view name);

// Shows a built context menu at the screen point, clear of the exclusion.
// Tests replace the showing (the menu is built and refreshed then).
using TContextMenuShower = std::function<void(QMenu& menu, QPoint at, QRect exclusion)>;
TContextMenuShower& ContextMenuShower();

void ShowSectionMenu(QPoint at, std::uint32_t sections, QRect exclusion = {});

// ---- The spelling menu ----

// Spelling as you type marks misspellings on screen.
bool SpellingMenuWanted();
// The selection is one range in one paragraph that is exactly a word the
// spellchecker flags (or one of a language without a spellchecker); the
// caret is left at its end. Otherwise the caret goes back.
bool SelectMisspelledWord(TDoc& document);
// The spellchecker's caret word (CheckCaretWord) is flagged and holds the
// caret, so that its spelling menu applies.
bool CaretWordFlagged(TDoc& document);
// The menu of the spellchecker's caret word: its base by the kind of the
// fault; the suggestions (choosing one replaces the word as one undo step),
// again as AutoCorrect entries, and the languages to give the word; the
// user dictionaries each by name when there are several; the clipboard
// commands with a selection; then the sections of the marks at the click.
QMenu* BuildSpellingMenu(TDoc& document, const TDocPos& click);
// The languages a spelling menu offers: the six chosen most recently, and
// the word's own when it is not among them.
std::vector<std::int32_t> SpellingMenuLanguages(std::int32_t wordLanguage);
void ShowSpellingMenu(TDoc& document, const TDocPos& click, QPoint at, QRect exclusion);

// ---- The right press ----

// What a right press at a hit chose. `repeat`: the caret was moved and the
// press must be handled again at the same point (once; a second answer of
// the kind goes on with what the caret reached).
struct TContextMenuChoice {
  bool repeat = false;
  bool spelling = false;
  std::uint32_t sections = 0;
};
// Moves the caret or the selection to what was hit and chooses the menu.
// `lastRound`: the press was handled again already.
TContextMenuChoice ChooseContextMenu(TDoc& document, const TDocHitInfo& hit, bool keyboard,
                                     bool lastRound);

}  // namespace qm
