// The document window's context menus.
#include "ui/input/ContextMenus.h"

#include <QMenu>
#include <QScreen>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/Languages.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "language/DocumentCheck.h"
#include "language/SpellFiles.h"
#include "language/SpellServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "layout/CaretMovement.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/MenuItemActions.h"
#include "ui/commands/SelectionFacts.h"
#include "ui/input/DocMouse.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {

namespace {

// Decides which context menu a right press gets, then builds and shows it. ChooseContextMenu
// settles the caret or selection for the place hit and answers with a set of section bits, a wish
// for the spelling menu, or a request to be called again. Section bits go through
// SectionMenuLayout to ShowSectionMenu, which joins cached section menus into one; the spelling
// menu is put together by BuildSpellingMenu. Both end in ShowBuiltMenu. The spelling side reads
// the spellcheck manager's caretWord, so CheckCaretWord has to run before it is relied on.
constexpr std::array<std::string_view, kSectionCount> kSectionNames = {
    "CLIPBRD", "TXTFMT",  "PIC",   "HR",    "FIELD", "HLINK", "TOC",     "FOOTNOTE",
    "ENDNOTE", "FOOTENDNOTE", "BLIST", "NLIST", "TABLE", "INDEX", "HEADING", "DROPCAP"};

// The spelling menu's places: suggestions go before 812, the AutoCorrect
// suggestions before 818, the languages before 820; 811 names the language
// without a spellchecker; 816 and 817 act on the current user dictionary.
constexpr std::int32_t kCmdSuggestionPlace = 812;
constexpr std::int32_t kCmdAutoCorrectPlace = 818;
constexpr std::int32_t kCmdLanguagePlace = 820;
constexpr std::int32_t kCmdNoSpellcheckerCaption = 811;
constexpr std::int32_t kCmdAddToDictionary = 816;
constexpr std::int32_t kCmdEditDictionary = 817;
// The recently chosen languages a spelling menu offers.
constexpr std::size_t kMenuRecentLanguages = 6;
// The clipboard commands a spelling menu offers with a selection.
constexpr std::int32_t kSpellingClipboardCommands[] = {3420, 3340, 3360, 3200};
// "Continuous" section break of the text section: disabled where the
// caret's word must be checked for the spelling menu.
constexpr std::int32_t kCmdContinuousBreak = 15650;
// A word in this language is not flagged, even when it has no spellchecker; see WordFlagged.
constexpr std::int32_t kNoProofing = 1024;

bool Has(std::uint32_t sections, TMenuSection section) { return (sections & SectionBit(section)) != 0; }

// Gives a single bit, or 0 outside a list. A level below zero is not looked up in the list and
// counts as numbered.
std::uint32_t ListSectionOf(TDoc& document) {
  const TAutoList* list = SelectedList(document);
  if (!list) return 0;
  const int level = SelectedListLevel(document);
  return SectionBit(level >= 0 && list->IsBulletLevel(level) ? kSectionBulletList
                                                              : kSectionNumberedList);
}

std::u16string DoubledAmpersands(std::u16string text) {
  // The search goes on two places later, behind the pair just made: "R&D" becomes "R&&D" and the
  // next search starts at the D. One place later it would find the second ampersand again and
  // never end.
  for (std::size_t at = text.find(u'&'); at != std::u16string::npos; at = text.find(u'&', at + 2))
    text.insert(at, 1, u'&');
  return text;
}

// A caption shown as it is written: its ampersands mark no accelerator.
QString LiteralMenuCaption(const std::u16string& text) {
  return QString::fromStdU16String(DoubledAmpersands(text));
}

// The menu owns the new item as its parent. Calls with the same following item keep their order,
// since each new item lands directly before it and so after the earlier ones.
QAction* NewItemBefore(QMenu& menu, QAction* before, const QString& text) {
  auto* item = new QAction(text, &menu);
  menu.insertAction(before, item);
  return item;
}

// Where a built menu has the definition's item of a command. Built menus,
// and the copies a combined menu makes of them, keep the definition's items
// one for one at every level, separators without their numbers; so the
// place is found along the definition.
struct TSpellingMenuPlace {
  // The menu that holds the item directly, which may be a submenu, so that new entries go in at
  // the item's own level.
  QMenu* menu = nullptr;
  QAction* item = nullptr;
  explicit operator bool() const { return item != nullptr; }
};
TSpellingMenuPlace FindSpellingMenuPlace(QMenu& menu, const std::vector<TMenuDefItem>& level,
                                         std::uint32_t command) {
  const QList<QAction*> items = menu.actions();
  // Definition and menu are walked in step by index, up to the end of the shorter one. An item
  // added or removed earlier in a level would therefore pair the later ones wrongly.
  for (std::size_t i = 0; i < level.size() && i < static_cast<std::size_t>(items.size()); ++i) {
    QAction* item = items[static_cast<qsizetype>(i)];
    if (level[i].command == command) return {&menu, item};
    // Only an entry that is a submenu on both sides is entered. A submenu hung on a plain
    // command's item, as AddUserDictionaryEntries does, is passed over.
    if (level[i].items.empty() || !item->menu()) continue;
    if (const TSpellingMenuPlace inner =
            FindSpellingMenuPlace(*item->menu(), level[i].items, command))
      return inner;
  }
  return {};
}

// With two user dictionaries or more, adding the word and editing a
// dictionary each become a submenu naming them (entry i: dictionary i); with
// one, the editing item says that a window opens.
void AddUserDictionaryEntries(QMenu& menu, const std::vector<TMenuDefItem>& definition,
                              const TSpellcheckManager::TCaretWord& word) {
  if (!word.spellchecker) return;
  const std::vector<TLexiconEntry>& dictionaries = word.spellchecker->EditableLexicons();
  // A single dictionary leaves the adding command as it is, and with none the menu is not changed
  // at all.
  if (dictionaries.size() == 1) {
    if (const TSpellingMenuPlace edit = FindSpellingMenuPlace(menu, definition, kCmdEditDictionary))
      edit.item->setText(edit.item->text() + QStringLiteral("..."));
    return;
  }
  if (dictionaries.size() < 2) return;
  for (const std::int32_t command : {kCmdAddToDictionary, kCmdEditDictionary}) {
    // Looked up afresh for each command, as the round before has exchanged an item of the menu.
    const TSpellingMenuPlace place =
        FindSpellingMenuPlace(menu, definition, static_cast<std::uint32_t>(command));
    if (!place) continue;
    auto* item = new QAction(place.item->text(), place.menu);
    auto* entries = new QMenu(place.menu);
    for (std::size_t i = 0; i < dictionaries.size(); ++i) {
      const int index = static_cast<int>(i);
      // Named by the file alone, without its folder and extension.
      const std::u16string name = qm::WithExtension(FileNameOf(dictionaries[i].path), u"");
      QAction* entry = entries->addAction(LiteralMenuCaption(name));
      // Command and index are captured by value, because the click comes after the loop's
      // variables are gone.
      QObject::connect(entry, &QAction::triggered, [command, index] {
        if (command == kCmdAddToDictionary) {
          AddWordToDictionaryItemClick(index);
        } else {
          EditDictionaryItemClick(index);
        }
      });
    }
    item->setMenu(entries);
    // The submenu is offered where the command would be.
    item->setEnabled(IsCommandEnabled(command));
    // One item goes in and one goes out, so the menu keeps its count and order, and the later
    // searches by position in BuildSpellingMenu still hold.
    place.menu->insertAction(place.item, item);
    // The item loses its command: the entries act.
    delete place.item;
  }
}

// A language chosen for the word: the word alone takes it, as one step;
// a bare caret stays where it was.
void GiveSpellingWordLanguage(TDoc& document, const TDocRange& word, std::int32_t language) {
  const bool selected = HasSelection(document);
  // Copied before SelectRange, which moves the caret. It is needed only when nothing was selected;
  // after an earlier selection the word stays selected.
  const TDocPos caret = document.Caret;
  SelectRange(document, word, 0);
  LanguageItemClick(-language, false);
  if (!selected) MoveCaretAndSelect(document, caret, kMoveCollapse, 0);
}

// A shower that has been set takes over completely, and neither the placing nor exec below happens
// then.
void ShowBuiltMenu(QMenu& menu, QPoint at, QRect exclusion) {
  if (ContextMenuShower()) {
    ContextMenuShower()(menu, at, exclusion);
    return;
  }
  const QScreen* screen = QGuiApplication::screenAt(at);
  // No screen may lie under the point, so the primary one stands in. With no screen at all the
  // area is just the menu's own size at the point.
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(at, menu.sizeHint());
  menu.exec(PlaceMenuClearOf(at, menu.sizeHint(), exclusion, area));
}

// The caret word's range holds the caret: the same paragraph, the caret
// from the word's start to its end inclusive.
bool CaretInWord(const TDoc& document, const TSpellcheckManager::TCaretWord& word) {
  const TDocPos& caret = document.Caret;
  return caret.paragraph == word.range.start.paragraph &&
         caret.offset >= word.range.start.offset && caret.offset <= word.range.end.offset;
}

// The record describes the last word checked, wherever that was. Callers must compare its range
// with the caret or the selection themselves.
bool WordFlagged(const TSpellcheckManager::TCaretWord& word) {
  return word.length > 0 && (word.misspelt || word.noSpellchecker) &&
         word.language != kNoProofing;
}

void SelectOnlyShape(TDoc& document, TShape& shape) {
  if (document.SelectedShapes.size() != 1 || document.SelectedShapes.front() != &shape)
    document.SelectedShapes.assign(1, &shape);
  {
    // The flag is set around the caret move alone, so that collapsing the text selection does not
    // drop the shape just selected.
    const TFlagScope keep(document, kFlagKeepShapeSelection);
    MoveCaretAndSelect(document, document.Caret, kMoveCollapse, 0);
  }
  CommandContext().RequestUiUpdate();
  CheckEditedShape(document);
  Repaint(document);
}

}  // namespace

// The section's number is the index into kSectionNames, so the names must stand in the order of
// TMenuSection.
std::string_view MenuSectionName(TMenuSection section) {
  return kSectionNames[static_cast<std::size_t>(section)];
}

std::uint32_t CollectMenuSections(TDoc& document, std::uint8_t fieldType) {
  // Has to come first: the document's Marked lists tested below are filled for this field type and
  // the present state of the document. After a caret move the sections must be collected again.
  CollectMarks(document, fieldType);
  std::uint32_t sections = SectionBit(kSectionClipboard);
  const auto add = [&sections](bool present, TMenuSection section) {
    if (present) sections |= SectionBit(section);
  };
  add(!document.MarkedFieldsOfType.empty(), kSectionField);
  add(!document.MarkedHyperlinks.empty(), kSectionHyperlink);
  add(!document.MarkedTocFields.empty(), kSectionToc);
  add(!document.MarkedIndexFields.empty(), kSectionIndex);
  const bool footnotes = !document.MarkedFootnotes.empty();
  const bool endnotes = !document.MarkedEndnotes.empty();
  // At most one of the three note sections is set: notes of both kinds give the joint one, a
  // single kind its own.
  add(footnotes && endnotes, kSectionFootEndnote);
  add(footnotes && !endnotes, kSectionFootnote);
  add(endnotes && !footnotes, kSectionEndnote);
  add(!document.MarkedHeadings.empty() && MouseOptions().collapsibleHeadings, kSectionHeading);
  add(!document.MarkedDropCaps.empty(), kSectionDropCap);
  return sections;
}

// An empty name stands for a separator. Clipboard, field, hyperlink and table give CLIPBRD, "",
// FIELD, HLINK, "", TABLE: the hyperlink joins the field without a separator, and none comes
// before the first section.
std::vector<std::string_view> SectionMenuLayout(std::uint32_t sections) {
  std::vector<std::string_view> layout;
  for (int i = 0; i < kSectionCount; ++i) {
    const auto section = static_cast<TMenuSection>(i);
    if (!Has(sections, section)) continue;
    const bool joinsField =
        (section == kSectionHyperlink && Has(sections, kSectionField)) ||
        (section == kSectionToc && (Has(sections, kSectionField) || Has(sections, kSectionHyperlink)));
    if (!layout.empty() && !joinsField) layout.emplace_back();
    layout.push_back(MenuSectionName(section));
  }
  return layout;
}

// Builds a menu on the first request for its name and keeps it for the rest of the run, so later
// calls get the same object and the reference stays valid. Changes made to it would show in each
// later use.
QMenu& SectionMenu(std::string_view name) {
  static std::map<std::string, std::unique_ptr<QMenu>, std::less<>> menus;
  auto found = menus.find(name);
  if (found == menus.end()) {
    auto menu = std::make_unique<QMenu>();
    BuildMenu(*menu, name);
    HookBuiltMenu(*menu, false);
    found = menus.emplace(std::string(name), std::move(menu)).first;
  }
  return *found->second;
}

// Holds a replacement for showing menus on screen. It starts out empty and can be set through the
// returned reference.
TContextMenuShower& ContextMenuShower() {
  static TContextMenuShower shower;
  return shower;
}

void ShowSectionMenu(QPoint at, std::uint32_t sections, QRect exclusion) {
  std::vector<QMenu*> menus;
  // The empty names of the layout become null pointers, the separators in the list for
  // BuildCommandMenu.
  for (const std::string_view name : SectionMenuLayout(sections))
    menus.push_back(name.empty() ? nullptr : &SectionMenu(name));
  ShowBuiltMenu(*BuildCommandMenu(menus), at, exclusion);
}

// ---- The spelling menu ----

bool SpellingMenuWanted() {
  const std::uint16_t options = SpellingOptions();
  return (options & kSpellAsYouType) && (options & kSpellUnderline);
}

// Reads the stored record without checking the word anew. The test of the caret's place rejects a
// record left over from a word elsewhere.
bool CaretWordFlagged(TDoc& document) {
  const TSpellcheckManager::TCaretWord& word = GetSpellcheckManager().caretWord;
  return WordFlagged(word) && CaretInWord(document, word);
}

// True only when the selection is exactly a flagged word: with the word at offsets 4 to 7, a
// selection of 4 to 7 counts and one of 4 to 8 does not. On success the caret is left at the
// word's end.
bool SelectMisspelledWord(TDoc& document) {
  const TDocPos caret = document.Caret;
  const TDocPos anchor = document.SelectionAnchor;
  if (SelectionIsOneRange(document) && SpellingMenuWanted()) {
    const TDocRange range = document.Selection.Range(0);
    if (range.start.paragraph == range.end.paragraph) {
      // CheckCaretWord works on the word at the caret, so the caret goes to the end of the
      // selection first.
      MoveCaretAndSelect(document, range.end, kMoveOnly, 0);
      TSpellcheckManager& manager = GetSpellcheckManager();
      manager.CheckCaretWord();
      const TSpellcheckManager::TCaretWord& word = manager.caretWord;
      if (WordFlagged(word) && ComparePos(word.range.start, range.start) == 0 &&
          ComparePos(word.range.end, range.end) == 0)
        return true;
    }
  }
  // The attempt failed. If it moved the caret, the selection is set again from the saved anchor
  // and caret, unsorted, so a selection made backwards is handed over as it was.
  if (ComparePos(document.Caret, caret) != 0) {
    SelectRange(document, {anchor, caret}, 0);
  }
  return false;
}

QMenu* BuildSpellingMenu(TDoc& document, const TDocPos& click) {
  const TSpellcheckManager::TCaretWord& word = GetSpellcheckManager().caretWord;
  // The order of the tests matters: a doubled word wins over all else, and a missing spellchecker
  // is asked about before the suggestions, as an empty list would otherwise choose the menu for
  // words without suggestions.
  const char* base = word.doubled             ? "DBLDWRD"
                     : word.noSpellchecker     ? "NOSPELLCHECKER"
                     : word.suggestions.empty() ? "MSPLTWRD_NOSUGG"
                                                : "MSPLTWRD";
  QMenu spelling;
  BuildMenu(spelling, base);
  HookBuiltMenu(spelling, false);
  if (QAction* caption = FindPopupItemByCommand(spelling, kCmdNoSpellcheckerCaption)) {
    caption->setText(caption->text().replace(
        QStringLiteral("%s"), QString::fromStdString(GetLanguageName(word.language))));
  }

  // The combined menu copies the items; the word's own entries are added to
  // it afterwards, since their clicks are handled here.
  std::vector<QMenu*> parts = {&spelling};
  // Declared outside the condition, because the list of parts holds its address until
  // BuildCommandMenu has run.
  QMenu clipboardPart;
  if (HasSelection(document)) {
    QMenu& clipboard = SectionMenu(MenuSectionName(kSectionClipboard));
    for (const std::int32_t command : kSpellingClipboardCommands) {
      // A command that the clipboard menu does not have is left out.
      if (QAction* source = FindPopupItemByCommand(clipboard, command))
        CopyMenuItem(clipboardPart, *source);
    }
    parts.insert(parts.end(), {nullptr, &clipboardPart});
  }
  // The clipboard part is settled by now, so its test for a selection saw the state before this
  // move. The sections below are collected with the caret sent to the click.
  MoveCaretAndSelect(document, click, kMoveOnly, 0);
  const TField* field = FieldWithTypeAt(document, click, kAnyFieldType);
  const std::uint8_t fieldType = field ? field->fieldType : kAnyFieldType;
  const std::uint32_t sections = CollectMenuSections(document, fieldType) | ListSectionOf(document);
  // Fields, links, contents and indexes share one separator; the rest
  // each have their own.
  bool markGroup = false;
  for (const TMenuSection section : {kSectionField, kSectionHyperlink, kSectionToc, kSectionIndex}) {
    if (!Has(sections, section)) continue;
    // exchange returns the old value, so only the first section present adds the separator: a
    // field and an index together get one before the field and none between them.
    if (!std::exchange(markGroup, true)) parts.push_back(nullptr);
    parts.push_back(&SectionMenu(MenuSectionName(section)));
  }
  for (const TMenuSection section :
       {kSectionFootEndnote, kSectionFootnote, kSectionEndnote, kSectionHeading,
        kSectionBulletList, kSectionNumberedList, kSectionDropCap}) {
    if (!Has(sections, section)) continue;
    parts.push_back(nullptr);
    parts.push_back(&SectionMenu(MenuSectionName(section)));
  }
  QMenu* menu = BuildCommandMenu(parts);

  // The definition is that of the spelling part alone. It still fits the combined menu by position
  // because that part is the first in the list.
  const std::vector<TMenuDefItem> definition = LoadMenuDefinition(base);
  AddUserDictionaryEntries(*menu, definition, word);
  // A doubled word gets neither suggestions nor languages, only the items of its own menu and the
  // parts added above.
  if (word.doubled) return menu;
  // Every place is found before any entry goes in, since the entries move
  // the items after them.
  const TSpellingMenuPlace suggestions =
      FindSpellingMenuPlace(*menu, definition, kCmdSuggestionPlace);
  const TSpellingMenuPlace autocorrect =
      FindSpellingMenuPlace(*menu, definition, kCmdAutoCorrectPlace);
  const TSpellingMenuPlace languages = FindSpellingMenuPlace(*menu, definition, kCmdLanguagePlace);
  // The clicks below keep this pointer, so the document has to outlive the menu.
  TDoc* target = &document;
  for (std::size_t i = 0; suggestions && i < word.suggestions.size(); ++i) {
    // The suggestion is copied into the click handler, since word refers to the manager's record,
    // which the next check may change.
    QObject::connect(
        NewItemBefore(*suggestions.menu, suggestions.item, LiteralMenuCaption(word.suggestions[i])),
        &QAction::triggered, [target, suggestion = word.suggestions[i]] {
          GetSpellcheckManager().CheckDocument(*target, kCheckReplaceCaretWord, nullptr,
                                               suggestion);
        });
  }
  for (std::size_t i = 0; autocorrect && i < word.suggestions.size(); ++i) {
    // Suggestions are numbered downwards from -1: the first is -1, the third -3, so 0 is not used.
    const int item = -static_cast<int>(i) - 1;
    QObject::connect(
        NewItemBefore(*autocorrect.menu, autocorrect.item, LiteralMenuCaption(word.suggestions[i])),
        &QAction::triggered, [item] { AutoCorrectSuggestionItemClick(item); });
  }
  if (!languages) return menu;
  for (const std::int32_t language : SpellingMenuLanguages(word.language)) {
    QAction* item = NewItemBefore(*languages.menu, languages.item,
                                  QString::fromStdString(GetLanguageName(language)));
    item->setCheckable(true);
    item->setChecked(language == word.language);
    // The range is copied too, so the language goes to the word the menu was built for, wherever
    // the caret is by then.
    QObject::connect(item, &QAction::triggered, [target, range = word.range, language] {
      GiveSpellingWordLanguage(*target, range, language);
    });
  }
  return menu;
}

std::vector<std::int32_t> SpellingMenuLanguages(std::int32_t wordLanguage) {
  const std::vector<std::int32_t>& history = LangManager().History();
  // A shorter history is taken whole.
  std::vector<std::int32_t> languages(
      history.begin(), history.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                             history.size(), kMenuRecentLanguages)));
  // The word's own language is put last if the recent ones lack it, so that there is an item to
  // tick. The list can thus reach seven entries.
  if (std::find(languages.begin(), languages.end(), wordLanguage) == languages.end())
    languages.push_back(wordLanguage);
  return languages;
}

void ShowSpellingMenu(TDoc& document, const TDocPos& click, QPoint at, QRect exclusion) {
  QMenu* menu = BuildSpellingMenu(document, click);
  // Sent before ShowBuiltMenu asks for the size hint, so what the listeners change in the menu
  // already counts when it is placed.
  Q_EMIT menu->aboutToShow();
  ShowBuiltMenu(*menu, at, exclusion);
}

// ---- The right press ----

TContextMenuChoice ChooseContextMenu(TDoc& document, const TDocHitInfo& hit, bool keyboard,
                                     bool lastRound) {
  TContextMenuChoice choice;
  TDocPos pos = hit.Pos;
  // True tells the caller to return at once and ask for another round. In the last round it is
  // false, and the choice is finished with the state reached, which keeps the press from going
  // round forever.
  const auto repeat = [&choice, lastRound] {
    if (lastRound) return false;
    choice.repeat = true;
    return true;
  };
  // On a field other than a symbol, the caret position of the hit replaces the plain position for
  // all that follows.
  if (hit.Field && hit.Field->fieldType != kFieldTypeSymbol && hit.CaretPos.paragraph != kUndefined) {
    // A selection that does not hold the field is given up first. One that does hold it is kept,
    // so its menu still applies to the whole selection.
    if (HasSelection(document) && !PosInSelection(document, hit.CaretPos)) {
      MoveCaretAndSelect(document, hit.CaretPos, kMoveCollapse, 0);
      if (repeat()) return choice;
    }
    if (ComparePos(document.Caret, hit.CaretPos) != 0) {
      MoveCaretAndSelect(document, hit.CaretPos, kMoveOnly, 0);
      if (ComparePos(document.Caret, hit.CaretPos) != 0 && repeat()) return choice;
    }
    pos = hit.CaretPos;
  }
  const std::uint8_t fieldType = hit.Field ? hit.Field->fieldType : kAnyFieldType;
  std::uint32_t sections = CollectMenuSections(document, fieldType);
  const bool onShape = hit.Shape != nullptr;
  const bool shapeSelected =
      onShape && std::find(document.SelectedShapes.begin(), document.SelectedShapes.end(),
                           hit.Shape) != document.SelectedShapes.end();
  // A menu called by key goes to the selected shapes, whatever lies at the hit point, as long as
  // no text is selected.
  if (keyboard && !HasSelection(document) && !document.SelectedShapes.empty()) {
    sections |= SectionBit(kSectionPicture);
  } else if (!hit.InSelection && !onShape && !hit.OnInlineObject) {
    if (HasSelection(document) || ComparePos(document.Caret, pos) != 0) {
      MoveCaretAndSelect(document, pos, kMoveCollapse, 0);
      // Hidden text, say, takes no caret: the press is handled once more
      // at most, then the menu is for where the caret went.
      if (ComparePos(document.Caret, pos) != 0 && repeat()) return choice;
      // The first set was collected for the old caret, so it is replaced, not added to.
      sections = CollectMenuSections(document, fieldType);
    }
    const TDocView& view = ViewOf(document);
    if (!view.PrintPreview && SpellingMenuWanted() &&
        (!IsCommandEnabled(kCmdContinuousBreak) || !HasSelection(document))) {
      TSpellcheckManager& manager = GetSpellcheckManager();
      // Refreshes the caret word's record, which CaretWordFlagged only reads. The caret must
      // already be at its final place here.
      manager.CheckCaretWord();
      if (CaretWordFlagged(document)) {
        choice.spelling = true;
        return choice;
      }
    }
    sections |= SectionBit(kSectionTextFormat);
  } else if (!hit.InSelection && onShape && !shapeSelected) {
    SelectOnlyShape(document, *hit.Shape);
    sections |= SectionBit(kSectionPicture);
  } else if (!hit.InSelection && hit.OnInlineObject) {
    // An inline object takes up one character: at offset 5 its range is 5 to 6.
    const TDocRange object{hit.CharPos, MakePos(hit.CharPos.paragraph, hit.CharPos.offset + 1)};
    const bool exactly = SelectionIsOneRange(document) &&
                         ComparePos(document.Selection.Range(0).start, object.start) == 0 &&
                         ComparePos(document.Selection.Range(0).end, object.end) == 0 &&
                         ComparePos(document.SelectionAnchor, document.Caret) != 0;
    // An object that is already the whole selection goes straight on. Otherwise it is selected and
    // the press handled again, except in the last round, which adds the section now.
    if (!exactly && hit.CharPos.paragraph != kUndefined) {
      SelectRange(document, object, 0);
      if (repeat()) return choice;
    }
    const bool line = hit.InlineShape && hit.InlineShape->IsHorizontalLine();
    sections |= SectionBit(line ? kSectionHorizontalLine : kSectionPicture);
  } else {
    // Left for this branch are a hit inside the selection and one on a shape already selected.
    // Pictures and lines are asked for before SelectMisspelledWord, because that call may move the
    // caret.
    const bool onPicture =
        (hit.OnInlineObject && !(hit.InlineShape && hit.InlineShape->IsHorizontalLine())) || onShape;
    const bool onLine = hit.OnInlineObject && hit.InlineShape && hit.InlineShape->IsHorizontalLine();
    if (onPicture && CollectSelectedPictures(document, nullptr, nullptr, kCollectPictures) > 0) {
      sections |= SectionBit(kSectionPicture);
    } else if (onLine &&
               CollectSelectedPictures(document, nullptr, nullptr, kCollectHorizontalLines) > 0) {
      sections |= SectionBit(kSectionHorizontalLine);
    } else if (SelectMisspelledWord(document)) {
      choice.spelling = true;
      return choice;
    } else {
      sections |= SectionBit(kSectionTextFormat);
    }
  }
  // Asked for last, so that list and table match the caret after the moves above. The spelling
  // menu's choices have returned before this; BuildSpellingMenu adds the list section itself.
  sections |= ListSectionOf(document);
  if (InTable(document)) sections |= SectionBit(kSectionTable);
  choice.sections = sections;
  return choice;
}

}  // namespace qm
