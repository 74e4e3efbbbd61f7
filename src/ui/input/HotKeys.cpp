// The hot-key manager.
#include "ui/input/HotKeys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/settings/ConfigMan.h"
#include "core/Encrypt.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/LineLists.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/GlobalKeys.h"
#include "platform/gui/KeyCodes.h"
#include "program/OptionHooks.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/MenuRules.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/input/DocKeys.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MainWindowRules.h"
#include "ui/input/TypedChars.h"

namespace qm {

using namespace platform;

namespace {

// Turns key strokes into commands and keeps the tables that say which key belongs to what.
// KeyPressed builds a one- or two-stroke key and gives it to DispatchKey, which tries help, saved
// selections and the command table before the active document's style, symbol, value and palette
// keys. SysKeyDown and SysKeyUp work beside this path and gather an Alt code until Alt is
// released. User changes are records laid over a built-in table that stays as the constructor
// filled it, while value and symbol keys are kept as tab-separated text lines and parsed at each
// lookup. The service hooks have to be in place before system-wide keys are registered.
Q_LOGGING_CATEGORY(lcHotKeys, "quilmere.hotkeys", QtInfoMsg)

constexpr THotKey kHelpKey = MakeHotKey(0, kVkF1);
constexpr THotKey kAltX = MakeHotKey(kAltKey, 'X');
// The optional message that tells why a hot key's command did not run.
constexpr int kUnavailableMessageId = 43;
// Commands whose keys fail silently when the command cannot run.
constexpr std::int32_t kSilentCommands[] = {140, 180, 220, 3840, 3860, 4225, 4226};

constexpr std::int32_t kCmdStyle = 209050;
constexpr std::int32_t kCmdInsertSymbol = 3580;
constexpr std::int32_t kCmdFont = 212100;
constexpr std::int32_t kCmdFontSize = 212200;
constexpr std::int32_t kCmdFontColor = 705;
constexpr std::int32_t kCmdHighlight = 704;
constexpr std::int32_t kHotKeyCmdPaletteToBrush = 15830;
constexpr std::int32_t kHotKeyCmdApplyPalette = 15835;
constexpr std::int32_t kHotKeyCmdNextMisspelling = 845;

THotKeyServices& MutableHotKeyServices() { return ProgramState().Part<THotKeyServices>(); }


// Cuts a line at its tabs, keeping empty fields: "24\t21254" gives "24" and "21254", and an empty
// line gives one empty field. The fields are views into the line, so the line must outlive them.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    // With no further tab, the length runs past the end and substr cuts it at the end of the line,
    // so the last field needs no case of its own.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A decimal field; a field that does not parse reads as 0x80000000 and
// matches nothing.
std::int64_t Decimal(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be a number: "12" reads as 12, but "12pt" stops at the p and counts as
  // not parsed, as does a number too large for 64 bits.
  if (error != std::errc() || end != text.data() + text.size()) return 0x80000000LL;
  return value;
}

// A symbol line with exactly a font, a character code (32..65535) and a
// key; malformed lines are skipped but kept in the list, since they are the
// user's.
struct TSymbolLine {
  std::string_view font;
  char16_t character = 0;
  THotKey key = 0;
};
// The font in the result is a view into the given line; callers copy it before they return it or
// change the list.
std::optional<TSymbolLine> ParseSymbol(std::string_view line) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() != 3 || fields[0].empty()) return std::nullopt;
  const std::int64_t character = Decimal(fields[1]);
  const std::int64_t key = Decimal(fields[2]);
  // The character test also turns away a field that did not parse, since 0x80000000 lies above
  // 65535. The key is checked before the cast, which would otherwise cut off its high bits.
  if (character < 32 || character > 65535 || key < 0 || key > 0xFFFFFFFFLL) return std::nullopt;
  return TSymbolLine{fields[0], static_cast<char16_t>(character), static_cast<THotKey>(key)};
}

THotKeyOwner HotKeyValueOwner(int kind, std::string value, int line) {
  THotKeyOwner owner;
  owner.kind = THotKeyOwner::kValue;
  owner.valueKind = kind;
  owner.value = std::move(value);
  owner.index = line;
  return owner;
}

THotKeyOwner HotKeySymbolOwner(std::string font, char16_t character, int line) {
  THotKeyOwner owner;
  owner.kind = THotKeyOwner::kSymbol;
  owner.index = line;
  owner.symbolFont = std::move(font);
  owner.character = character;
  return owner;
}

// The hook answers first when it is set. Without a running GUI application there is no modifier
// state to ask for, so AltGr counts as up.
bool AltGrDown() {
  if (MutableHotKeyServices().altGrDown) return MutableHotKeyServices().altGrDown();
  if (!QGuiApplication::instance()) return false;
  return (QGuiApplication::queryKeyboardModifiers() & Qt::GroupSwitchModifier) != 0;
}

// Names a virtual key without its modifiers: fixed texts first, then computed ranges, then Qt's
// name for the key, then the plain ASCII character. A key that none of these knows gives an empty
// string.
std::string KeyName(std::uint32_t key) {
  switch (key) {
    case kVkBack:
      return UiText(kTxtKeyBkSp);
    case kVkTab:
      return UiText(kTxtKeyTab);
    case kVkReturn:
      return UiText(kTxtKeyEnter);
    case kVkPause:
      return UiText(kTxtKeyPause);
    case kVkEscape:
      return UiText(kTxtKeyEsc);
    case kVkSpace:
      return UiText(kTxtKeySpace);
    case kVkInsert:
      return UiText(kTxtKeyIns);
    case kVkDelete:
      return UiText(kTxtKeyDel);
    case kVkClear:
      return FormatUiText(kTxtKeyNumPad, "5");
    default:
      break;
  }
  // The text ids are reached by offset from kTxtKeyPgUp, so they must stay in the order of the key
  // codes from Page Up to Down.
  if (key >= kVkPrior && key <= kVkDown)
    return UiText(static_cast<TUiText>(kTxtKeyPgUp + static_cast<int>(key - kVkPrior)));
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    return std::string(1, static_cast<char>(key));
  // Covers F1 to F24; kVkF1 + 3, for example, gives "F4".
  if (key >= kVkF1 && key < kVkF1 + 24) return "F" + std::to_string(key - kVkF1 + 1);
  if (key >= kVkNumpad0 && key <= kVkNumpad0 + 9)
    return FormatUiText(kTxtKeyNumPad, std::string(1, static_cast<char>('0' + key - kVkNumpad0)));
  constexpr std::pair<std::uint32_t, const char*> kKeypadSigns[] = {
      {kVkMultiply, "*"}, {kVkAdd, "+"}, {kVkSubtract, "-"}, {kVkDivide, "/"}, {kVkDecimal, "."}};
  for (const auto& [vk, sign] : kKeypadSigns) {
    if (vk == key) return FormatUiText(kTxtKeyNumPad, sign);
  }
  // The keyboard layout names the rest.
  const TQtKey qt = QtKeyOfVirtualKey(static_cast<int>(key));
  if (qt.key != 0) return QKeySequence(qt.key).toString(QKeySequence::NativeText).toStdString();
  if (key >= 32 && key < 127) return std::string(1, static_cast<char>(key));
  return std::string();
}

// The timing of key strokes feeds the pool the encryption keys are drawn from.
void FeedEntropy(int key) { GetEncryptionManager().AddEntropy(static_cast<std::uint8_t>(key)); }

// Modifiers are written in the order Ctrl, Alt, Shift, whatever the order of their bits, so the
// same key reads the same in menus, messages and dialogs.
std::string StrokeText(std::uint32_t shift, std::uint32_t key) {
  std::string text;
  if (shift & kCtrlKey) text += UiText(kTxtKeyCtrl);
  if (shift & kAltKey) text += UiText(kTxtKeyAlt);
  if (shift & kShiftKey) text += UiText(kTxtKeyShift);
  return text + KeyName(key);
}

}  // namespace

const THotKeyServices& HotKeyServices() { return MutableHotKeyServices(); }
void SetHotKeyServices(THotKeyServices services) { MutableHotKeyServices() = std::move(services); }

// Splits the table into two parallel vectors in which one index means one row. The rows must keep
// their order: IsPrefixKey takes the first kPrefixKeyCount rows as prefixes, and
// BuiltinKeysOfCommand does a binary search over the commands.
THotKeyManager::THotKeyManager() {
  for (const THotKeyRow& row : BuiltinHotKeyTable()) {
    builtinKeys_.push_back(row.key);
    builtinCommands_.push_back(row.command);
  }
  // Style descriptions name their keys as the menus do.
  SetStyleHotKeyRenderer([](std::int32_t key) { return HotKeyToText(static_cast<THotKey>(key)); });
}

THotKeyManager& GetHotKeyManager() { return ProgramState().Part<THotKeyManager>(); }

void InitHotKeyManager() {
  ProgramState().Drop<THotKeyManager>();
  GetHotKeyManager();
}

// ---- Strokes ----

bool THotKeyManager::KeyPressed(std::uint32_t shift, int key) {
  FeedEntropy(key);
  // A modifier on its own returns before pending_ is touched, so pressing Shift or Ctrl between
  // two strokes does not lose the first one.
  if (key == kVkShift || key == kVkControl || key == kVkMenu) return false;
  if (AltGrDown()) return false;
  // The keypad's 5 without Num Lock arrives as Clear and is treated as the digit key, except when
  // Alt is the only modifier.
  if (key == kVkClear && (shift & 7) != kAltKey) key = kVkNumpad0 + 5;
  // The second stroke goes into bits 16 to 23 and its own modifiers are dropped. If 0x4B04
  // (Ctrl+K) is a prefix, B (0x42) makes 0x424B04 whether or not Ctrl is still held.
  if (IsPrefixKey(pending_)) {
    pending_ = (pending_ & 0xFFFF) | static_cast<THotKey>(key & 0xFF) << 16;
  } else {
    pending_ = MakeHotKey(shift & 7, static_cast<std::uint32_t>(key));
  }
  // A first stroke is dispatched as well: its command is 0, which DispatchKey reports as used, so
  // the window does not get the key.
  const bool used = DispatchKey(pending_);
  // A prefix stays for the next stroke. Anything else has been dealt with, bound or not, and must
  // go, or it would linger as the pending key.
  if (!IsPrefixKey(pending_)) pending_ = 0;
  return used;
}

void THotKeyManager::TypeAltCode(TDoc& document, std::u16string_view digits) {
  if (MutableHotKeyServices().insertAltCode) {
    MutableHotKeyServices().insertAltCode(document, digits);
  } else if (TDocForm* form = DocFormOf(document)) {
    InsertAltCode(document, &form->Keyboard(), digits);
  }
}

bool THotKeyManager::SysKeyDown(TDoc* document, std::uint32_t shift, int key, bool numLock) {
  // Cleared for each key that goes down with Alt, so that a true value afterwards speaks of this
  // stroke; EnableCheck sets it again if the key reaches a command.
  strokeTaken = false;
  FeedEntropy(key);
  // A held modifier repeats its own key-down; it must not end the code.
  if (key == kVkShift || key == kVkControl || key == kVkMenu) return false;
  // Ctrl does not matter; Shift makes it another key.
  const bool altOnly = (shift & kAltKey) != 0 && (shift & kShiftKey) == 0;
  const bool keypadDigit = key >= kVkNumpad0 && key <= kVkNumpad0 + 9;
  keypadAlt = altOnly && numLock && keypadDigit;
  // X ends a code in progress in every case. Alt+X converts only while no command holds the key;
  // when one does, the false result lets the stroke go on as a hot key.
  if (key == 'X') {
    collecting_ = false;
    if (!document || !altOnly || CommandOfKey(kAltX) != -1) return false;
    strokeTaken = true;
    TypeAltCode(*document, u"X");
    return true;
  }
  if (keypadDigit && altOnly && numLock && document) {
    // A code broken off by another key leaves its digits behind, so they are dropped when a new
    // code starts and not when the old one ends.
    if (!collecting_) digits_.clear();
    collecting_ = true;
    // With Alt held, keypad 1, 6 and 5 build "165"; the digits are kept as text, so leading zeros
    // reach the document too.
    digits_.push_back(static_cast<char16_t>(u'0' + (key - kVkNumpad0)));
    return true;
  }
  collecting_ = false;
  return false;
}

bool THotKeyManager::SysKeyUp(TDoc* document, int key) {
  if (!collecting_) return false;
  // While a code is being collected, the releases of its digits are swallowed and collecting goes
  // on until Alt itself comes up.
  if (key != kVkMenu) return true;
  collecting_ = false;
  // The flag and the digits are reset before the document is called, so a call back into the
  // manager finds no code in progress.
  const std::u16string digits = std::exchange(digits_, {});
  // Without a document the code is dropped, but the release still counts as swallowed.
  if (document) TypeAltCode(*document, digits);
  return true;
}

// Says whether a command may run and, if not, prepares the message for DispatchKey to show. The
// stroke counts as taken either way, so a key bound to a disabled command is not typed as text.
bool THotKeyManager::EnableCheck(std::int32_t command) {
  strokeTaken = true;
  if (IsCommandEnabled(command)) return true;
  if (std::find(std::begin(kSilentCommands), std::end(kSilentCommands), command) !=
      std::end(kSilentCommands)) {
    return false;
  }
  // Asked for without a fallback, so a command that has no caption gives an empty string and gets
  // the message without a name.
  const std::string caption = GetCommandManager().GetCaption(command, kCaptionNoFallback);
  const std::string reason = GetCommandManager().GetDisabledReason();
  message_ = caption.empty() ? FormatUiText(kTxtCommandUnavailable, reason)
                             : FormatUiText(kTxtCommandUnavailableNamed, caption, reason);
  return false;
}

bool THotKeyManager::DispatchKey(THotKey key) {
  if (key == 0) return false;
  // While an extended toolbar hint shows, F1 opens that command's topic and skips the key table.
  // Without the help hook it is looked up like any other key.
  if (hintHelpContext != 0 && key == kHelpKey && MutableHotKeyServices().showHelpTopic) {
    MutableHotKeyServices().showHelpTopic(hintHelpContext);
    return true;
  }
  const std::uint32_t first = HotKeyFirst(key);
  // Plain Ctrl with a digit tries the saved selection first. When the slot holds none, the hook
  // returns false and the key goes on to whatever it is bound to.
  if (HotKeyShift(key) == kCtrlKey && first >= '0' && first <= '9' && HotKeySecond(key) == 0 &&
      MutableHotKeyServices().restoreSavedSelection &&
      MutableHotKeyServices().restoreSavedSelection(static_cast<int>(first - '0'))) {
    return true;
  }
  // Emptied here because the checks further down write to message_ and a text from an earlier
  // stroke must not show again.
  message_.clear();
  dispatching = true;
  bool used = false;
  // Three outcomes: 0 is a prefix, -1 means that no command holds the key, and any other value is
  // the command to run.
  const std::int32_t command = CommandOfKey(key);
  if (command == 0) {
    used = true;  // a prefix: the next stroke completes it
  } else if (command != -1) {
    // The key is used even when the command is disabled; handing it on would let the document act
    // on a key that belongs to a command.
    if (EnableCheck(command)) ExecuteCommand(command);
    used = true;
  } else {
    used = DispatchToDocument(key);
  }
  // The flag is cleared before the message opens, so handlers that run while it shows do not
  // mistake a click for a hot key. The text is moved out of message_ first, so a stroke dispatched
  // meanwhile cannot show it twice.
  dispatching = false;
  if (!message_.empty()) {
    UserInterface().OptionalMessage(kUnavailableMessageId, std::exchange(message_, {}),
                                    TMsgKind::kInformation, kBtnOK);
  }
  return used;
}

// Tries the keys that need a document in a fixed order: styles, symbols, values, palette entries.
// A key found in one group is used up there, even if its command turns out to be disabled.
bool THotKeyManager::DispatchToDocument(THotKey key) {
  TDoc* document = CommandContext().ActiveDocument();
  if (!document || !WindowOf(*document)) return false;
  // A key the document's window was offered counts as the user's activity.
  ResetIdleTimer();
  TDoc& doc = *document;
  // Style keys are kept as the style records store them: the shift state
  // above the virtual key.
  if (HotKeySecond(key) == 0) {
    // Style records use another layout than THotKey: Ctrl+Alt+S is 0x5306 as a hot key but 0x60053
    // here. They have no room for a second key, hence the test above.
    const int style = doc.Styles.IndexOfHotKey(
        static_cast<std::int32_t>(HotKeyShift(key) << 16 | HotKeyFirst(key)));
    // The style's index itself travels in the pointer argument; it is not an address.
    if (style >= 0) {
      if (EnableCheck(kCmdStyle))
        PerformEx(doc, dcApplyStyle, reinterpret_cast<void*>(static_cast<std::intptr_t>(style)), 1);
      return true;
    }
  }
  const TSymbolOfKey symbol = SymbolOfKey(key);
  if (symbol.line >= 0) {
    if (EnableCheck(kCmdInsertSymbol))
      InsertSymbol(doc, symbol.character, Utf8ToUtf16(symbol.font));
    return true;
  }
  const TValueOfKey value = ComplexCommandOfKey(key);
  if (value.line >= 0) {
    // For a font this is the value of a field that does not parse, and the font case does not use
    // it.
    const std::int64_t number = Decimal(value.value);
    switch (value.kind) {
      case kHotKeyFont:
        if (EnableCheck(kCmdFont)) {
          TCommandValue font;
          font.text = Utf8ToUtf16(value.value);
          ExecuteValueCommand(kCmdFont, font);
        }
        break;
      case kHotKeyFontSize:
        if (EnableCheck(kCmdFontSize)) {
          TCommandValue size;
          // Sizes are in half-points, so "24" sets 12 points.
          size.number = static_cast<std::int32_t>(number);
          ExecuteValueCommand(kCmdFontSize, size);
        }
        break;
      // Colour and highlight keys share this path. The colour becomes the current one and the
      // toolbars show it even if the command that follows cannot run.
      default: {
        const bool font = value.kind == kHotKeyFontColor;
        TGeneralOptions& general = GetConfigMan().Options().general;
        (font ? general.fontColor : general.highlightColor) = static_cast<std::int32_t>(number);
        RepaintToolbars();
        const TMouseMode mode = font ? kMouseModeFontColor : kMouseModeHighlight;
        const std::int32_t apply = font ? kCmdApplyFontColor : kCmdApplyHighlight;
        const std::int32_t modeCommand = font ? kCmdFontColor : kCmdHighlight;
        // If the mouse is already in this colouring mode, the key colours the selection, if there
        // is one; otherwise it switches the mode on.
        if (MouseMode() == mode) {
          if (EnableCheck(apply) && HasSelection(doc)) ExecuteCommand(apply);
        } else if (EnableCheck(modeCommand)) {
          ExecuteCommand(modeCommand);
        }
        break;
      }
    }
    return true;
  }
  if (DispatchToPalette(doc, key)) return true;
  // An unknown second stroke is reported as used, so the letter that fails to complete a
  // two-stroke key is not passed on.
  return HotKeySecond(key) != 0;
}

// A palette entry's key applies the entry to the selection; without one,
// or while the Format Brush is on, it loads the brush.
bool THotKeyManager::DispatchToPalette(TDoc& document, THotKey key) {
  const int entry = PaletteEntryOfKey(key);
  if (entry < 0) return false;
  // Needs no null check: PaletteEntryOfKey finds an entry only when a palette is installed.
  IFormatPalette& palette = *InstalledFormatPalette();
  if (HasSelection(document) && MouseMode() != kMouseModeFormatBrush) {
    if (EnableCheck(kHotKeyCmdApplyPalette)) palette.ApplyPaletteFormat(entry);
  } else if (EnableCheck(kHotKeyCmdPaletteToBrush)) {
    palette.PickPaletteFormatForBrush(entry);
  }
  return true;
}

int PaletteEntryOfKey(THotKey key) {
  const IFormatPalette* palette = InstalledFormatPalette();
  // Entries without a key hold 0, so looking up 0 would otherwise find the first of them. Entries
  // count from 1, and the lowest one with the key wins.
  if (!palette || key == 0) return -1;
  for (int entry = 1; entry <= palette->EntryCount(); ++entry) {
    if (palette->EntryHotKey(entry) == key) return entry;
  }
  return -1;
}

// ---- The key table ----

bool THotKeyManager::IsPrefixKey(THotKey key) const {
  if (key == 0) return false;
  // Looks at the built-in rows alone: an override neither makes a prefix nor removes one.
  for (std::size_t i = 0; i < kPrefixKeyCount && i < builtinKeys_.size(); ++i) {
    if (builtinKeys_[i] == key) return true;
  }
  return false;
}

std::int32_t THotKeyManager::CommandOfKey(THotKey key) const {
  // Overrides come before the built-in table, the latest change first, since Reinsert puts records
  // at the front. If two overrides list the same key, the command changed last gets it.
  for (const THotKeyOverride& record : overrides_) {
    if (std::find(record.keys.begin(), record.keys.end(), key) != record.keys.end())
      return record.command;
  }
  const auto row = std::find(builtinKeys_.begin(), builtinKeys_.end(), key);
  if (row == builtinKeys_.end()) return -1;
  const std::int32_t command =
      builtinCommands_[static_cast<std::size_t>(row - builtinKeys_.begin())];
  // An override of the command that dropped the key takes the binding away.
  const std::vector<THotKey> keys = KeysOfCommand(command);
  return std::find(keys.begin(), keys.end(), key) != keys.end() ? command : -1;
}

// An override replaces the built-in keys as a whole. One with an empty list means that the command
// has no key, which is not the same as having no override.
std::vector<THotKey> THotKeyManager::KeysOfCommand(std::int32_t command) const {
  for (const THotKeyOverride& record : overrides_) {
    if (record.command == command) return record.keys;
  }
  return BuiltinKeysOfCommand(command);
}

std::vector<THotKey> THotKeyManager::BuiltinKeysOfCommand(std::int32_t command) const {
  // The binary search is right only while the table is sorted by command. Keys come back in table
  // order, and the first is the one that menus show.
  const auto [first, last] =
      std::equal_range(builtinCommands_.begin(), builtinCommands_.end(), command);
  std::vector<THotKey> keys;
  for (auto it = first; it != last; ++it)
    keys.push_back(builtinKeys_[static_cast<std::size_t>(it - builtinCommands_.begin())]);
  return keys;
}

void THotKeyManager::Reinsert(THotKeyOverride record) {
  // The old record goes first, which keeps one record per command, as KeysOfCommand stops at the
  // first it meets.
  std::erase_if(overrides_, [&](const THotKeyOverride& o) { return o.command == record.command; });
  overrides_.insert(overrides_.begin(), std::move(record));
}

void THotKeyManager::SetKeys(std::int32_t command, std::vector<THotKey> keys) {
  Reinsert({command, std::move(keys)});
}

// Starts from the keys in force, so the first change to a command copies its built-in keys into
// the override. The new key goes last, which leaves an existing first key in the menus. Another
// owner's record is not altered; TakeKeyFrom does that.
void THotKeyManager::AddKey(std::int32_t command, THotKey key) {
  std::vector<THotKey> keys = KeysOfCommand(command);
  keys.push_back(key);
  SetKeys(command, std::move(keys));
}

void THotKeyManager::RemoveKey(std::int32_t command, THotKey key) {
  std::vector<THotKey> keys = KeysOfCommand(command);
  // Taking the last key leaves an override with an empty list, which keeps the built-in keys from
  // coming back.
  if (const auto it = std::find(keys.begin(), keys.end(), key); it != keys.end()) keys.erase(it);
  SetKeys(command, std::move(keys));
}

// The command falls back to its built-in keys, except for those that another command's override
// still claims, because CommandOfKey looks there first.
void THotKeyManager::DeleteOverride(std::int32_t command) {
  std::erase_if(overrides_, [command](const THotKeyOverride& o) { return o.command == command; });
}

std::string THotKeyManager::MenuCaption(std::int32_t command, const std::string& caption) const {
  const std::vector<THotKey> keys = KeysOfCommand(command);
  if (keys.empty()) return caption;
  return caption + "\t" + HotKeyToText(keys.front());
}

// ---- Keys of values and symbols ----

THotKey THotKeyManager::FindComplexCommand(int kind, std::string_view value, int& line) const {
  // Set before any return, so the caller can tell a missing value by the line even if it ignores
  // the key.
  line = -1;
  if (kind < 0 || kind >= kHotKeyValueKinds) return 0;
  const std::vector<std::string>& list = complexCommands[kind];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::vector<std::string_view> fields = SplitTabs(list[i]);
    if (fields.size() < 2) continue;
    // Fonts must match letter for letter, while the other kinds compare as numbers, so "024" finds
    // the line for 24.
    const bool same =
        kind == kHotKeyFont ? fields[0] == value : Decimal(fields[0]) == Decimal(value);
    if (!same) continue;
    line = static_cast<int>(i);
    return static_cast<THotKey>(Decimal(fields[1]));
  }
  return 0;
}

THotKeyManager::TValueOfKey THotKeyManager::ComplexCommandOfKey(THotKey key) const {
  for (int kind = 0; kind < kHotKeyValueKinds; ++kind) {
    const std::vector<std::string>& list = complexCommands[kind];
    // Read from the end, so the line added last wins within a list; across lists the lower kind
    // wins, fonts before sizes.
    for (std::size_t i = list.size(); i-- > 0;) {
      const std::vector<std::string_view> fields = SplitTabs(list[i]);
      // A key field that does not parse reads as 0x80000000, above the 24 bits that MakeHotKey
      // fills, so such a line cannot match a stroke.
      if (fields.size() < 2 || Decimal(fields[1]) != static_cast<std::int64_t>(key)) continue;
      return {static_cast<int>(i), kind, std::string(fields[0])};
    }
  }
  return {};
}

void THotKeyManager::AddComplexCommand(int kind, std::string_view value, THotKey key) {
  if (kind < 0 || kind >= kHotKeyValueKinds) return;
  // The key is written in decimal: size 24 on Ctrl+Alt+S (0x5306) becomes "24\t21254". The line
  // goes to the end, where ComplexCommandOfKey looks first.
  complexCommands[kind].push_back(std::string(value) + "\t" + std::to_string(key));
}

THotKey THotKeyManager::FindSymbol(std::string_view font, char16_t character, int& line) const {
  line = -1;
  for (std::size_t i = symbols.size(); i-- > 0;) {
    const std::optional<TSymbolLine> symbol = ParseSymbol(symbols[i]);
    if (!symbol || symbol->font != font || symbol->character != character) continue;
    line = static_cast<int>(i);
    return symbol->key;
  }
  return 0;
}

void THotKeyManager::SetSymbolKey(std::string_view font, char16_t character, THotKey key) {
  int line = -1;
  // Called for the line alone. The key it returns cannot show whether there is a line, since a
  // line may hold key 0.
  FindSymbol(font, character, line);
  if (line >= 0) symbols.erase(symbols.begin() + line);
  if (key == 0) return;
  symbols.push_back(std::string(font) + "\t" + std::to_string(static_cast<int>(character)) + "\t" +
                    std::to_string(key));
}

THotKeyManager::TSymbolOfKey THotKeyManager::SymbolOfKey(THotKey key) const {
  for (std::size_t i = symbols.size(); i-- > 0;) {
    const std::optional<TSymbolLine> symbol = ParseSymbol(symbols[i]);
    if (symbol && symbol->key == key)
      return {static_cast<int>(i), symbol->character, std::string(symbol->font)};
  }
  return {};
}

void THotKeyManager::ListFreeKeys(std::vector<THotKey>& list, bool withTwoStroke) const {
  // Prefix keys are left out too, because OwnerOfKey reports them as held by command 0.
  const auto offer = [&](THotKey key) {
    if (!IsReservedHotKey(key) && OwnerOfKey(key).kind == THotKeyOwner::kNone) list.push_back(key);
  };
  constexpr std::uint32_t kSets[] = {0,
                                     kCtrlKey,
                                     kShiftKey,
                                     kCtrlKey | kShiftKey,
                                     kCtrlKey | kAltKey,
                                     kAltKey | kShiftKey,
                                     kCtrlKey | kAltKey | kShiftKey};
  // The function keys F1 to F12 are offered with each set, letters with four of the sets and
  // digits with Ctrl alone. Alt by itself is not among the sets, so no plain Alt key is offered.
  for (std::uint32_t set : kSets) {
    const bool letters = set == kCtrlKey || set == (kCtrlKey | kShiftKey) ||
                         set == (kAltKey | kShiftKey) || set == (kCtrlKey | kAltKey | kShiftKey);
    if (letters) {
      for (std::uint32_t k = 'A'; k <= 'Z'; ++k) offer(MakeHotKey(set, k));
    }
    if (set == kCtrlKey) {
      for (std::uint32_t k = '0'; k <= '9'; ++k) offer(MakeHotKey(set, k));
    }
    for (std::uint32_t k = kVkF1; k < kVkF1 + 12; ++k) offer(MakeHotKey(set, k));
  }
  if (!withTwoStroke) return;
  for (std::size_t p = 0; p < kPrefixKeyCount; ++p) {
    // Each prefix has 48 candidates: 26 letters, 10 digits and 12 function keys. The second key
    // goes into bits 16 to 23, as KeyPressed builds it.
    const THotKey prefix = builtinKeys_[p];
    for (std::uint32_t k = 'A'; k <= 'Z'; ++k) offer(prefix | k << 16);
    for (std::uint32_t k = '0'; k <= '9'; ++k) offer(prefix | k << 16);
    for (std::uint32_t k = kVkF1; k < kVkF1 + 12; ++k) offer(prefix | k << 16);
  }
}

// ---- Who holds a key ----

THotKeyOwner THotKeyManager::OwnerOfKey(THotKey key) const {
  THotKeyOwner owner;
  // Key 0 means no key and has no owner. The search order decides who is named when a key is held
  // twice: command, value, palette entry, symbol. Keys of document styles are not looked at here.
  if (key == 0) return owner;
  if (const std::int32_t command = CommandOfKey(key); command != -1) {
    owner.kind = THotKeyOwner::kCommand;
    owner.command = command;
    return owner;
  }
  if (TValueOfKey value = ComplexCommandOfKey(key); value.line >= 0)
    return HotKeyValueOwner(value.kind, std::move(value.value), value.line);
  if (const int entry = PaletteEntryOfKey(key); entry >= 0) {
    owner.kind = THotKeyOwner::kPaletteEntry;
    owner.index = entry;
    return owner;
  }
  if (TSymbolOfKey symbol = SymbolOfKey(key); symbol.line >= 0)
    return HotKeySymbolOwner(std::move(symbol.font), symbol.character, symbol.line);
  return owner;
}

std::string THotKeyManager::OwnerName(const THotKeyOwner& owner) const {
  switch (owner.kind) {
    case THotKeyOwner::kCommand:
      return GetCommandManager().GetCaption(owner.command);
    case THotKeyOwner::kValue: {
      TCommandValue value;
      if (owner.valueKind == kHotKeyFont) {
        value.text = Utf8ToUtf16(owner.value);
      } else {
        value.number = static_cast<std::int32_t>(Decimal(owner.value));
      }
      return FormatValueCaption(owner.valueKind, value);
    }
    case THotKeyOwner::kPaletteEntry:
      // An owner of this kind may be named only while a palette is installed, and its index must
      // still fit that palette.
      return FormatUiText(kTxtFormatPaletteItem,
                          Utf16ToUtf8(InstalledFormatPalette()->EntryName(owner.index)));
    case THotKeyOwner::kSymbol:
      return FormatUiText(kTxtSymbolCaption, owner.symbolFont, static_cast<int>(owner.character));
    case THotKeyOwner::kNone:
      break;
  }
  return std::string();
}

std::vector<std::pair<THotKey, THotKeyOwner>> THotKeyManager::ValueAndSymbolKeys() const {
  std::vector<std::pair<THotKey, THotKeyOwner>> keys;
  for (int kind = 0; kind < kHotKeyValueKinds; ++kind) {
    const std::vector<std::string>& list = complexCommands[kind];
    // From the end, as in ComplexCommandOfKey, so when a list gives a key twice the line that wins
    // comes first.
    for (std::size_t i = list.size(); i-- > 0;) {
      const std::vector<std::string_view> fields = SplitTabs(list[i]);
      if (fields.size() < 2) continue;
      const std::int64_t key = Decimal(fields[1]);
      if (key <= 0 || key > 0xFFFFFFFFLL) continue;
      keys.emplace_back(static_cast<THotKey>(key),
                        HotKeyValueOwner(kind, std::string(fields[0]), static_cast<int>(i)));
    }
  }
  for (std::size_t i = symbols.size(); i-- > 0;) {
    const std::optional<TSymbolLine> symbol = ParseSymbol(symbols[i]);
    if (!symbol || symbol->key == 0) continue;
    keys.emplace_back(symbol->key, HotKeySymbolOwner(std::string(symbol->font), symbol->character,
                                               static_cast<int>(i)));
  }
  return keys;
}

void THotKeyManager::TakeKeyFrom(const THotKeyOwner& owner, THotKey key) {
  // The index is a position in the list, so erasing a line moves the ones after it. An owner
  // looked up before another line was erased may point to the wrong line; look it up again first.
  const auto eraseLine = [](std::vector<std::string>& list, int line) {
    if (line >= 0 && line < static_cast<int>(list.size())) list.erase(list.begin() + line);
  };
  switch (owner.kind) {
    case THotKeyOwner::kCommand:
      RemoveKey(owner.command, key);
      break;
    case THotKeyOwner::kValue:
      if (owner.valueKind >= 0 && owner.valueKind < kHotKeyValueKinds)
        eraseLine(complexCommands[owner.valueKind], owner.index);
      break;
    case THotKeyOwner::kPaletteEntry:
      InstalledFormatPalette()->SetEntryHotKey(owner.index, 0);
      break;
    case THotKeyOwner::kSymbol:
      eraseLine(symbols, owner.index);
      break;
    case THotKeyOwner::kNone:
      break;
  }
}

void THotKeyManager::RestoreAllBuiltinKeys() {
  // This is enough to bring the built-in keys back, since overrides never change the table itself.
  overrides_.clear();
  for (std::vector<std::string>& list : complexCommands) list.clear();
}

THotKeySnapshot THotKeyManager::TakeSnapshot() const {
  THotKeySnapshot snapshot;
  snapshot.overrides = overrides_;
  std::copy(std::begin(complexCommands), std::end(complexCommands),
            snapshot.complexCommands.begin());
  snapshot.symbols = symbols;
  // Entries count from 1 but the vector from 0, so entry n is stored at n - 1; PutBack relies on
  // this.
  if (const IFormatPalette* palette = InstalledFormatPalette()) {
    for (int entry = 1; entry <= palette->EntryCount(); ++entry)
      snapshot.paletteKeys.push_back(palette->EntryHotKey(entry));
  }
  return snapshot;
}

void THotKeyManager::PutBack(const THotKeySnapshot& snapshot) {
  overrides_ = snapshot.overrides;
  std::copy(snapshot.complexCommands.begin(), snapshot.complexCommands.end(),
            std::begin(complexCommands));
  symbols = snapshot.symbols;
  if (IFormatPalette* palette = InstalledFormatPalette()) {
    // The palette may have grown or shrunk since the snapshot, so only entries present in both are
    // put back.
    const int count =
        std::min(palette->EntryCount(), static_cast<int>(snapshot.paletteKeys.size()));
    for (int entry = 1; entry <= count; ++entry) {
      const THotKey key = snapshot.paletteKeys[static_cast<std::size_t>(entry - 1)];
      // Entries that still have their key are skipped, so the palette is not told of changes that
      // did not happen.
      if (palette->EntryHotKey(entry) != key) palette->SetEntryHotKey(entry, key);
    }
  }
}

// ---- System-wide keys ----

bool THotKeyManager::RegisterGlobalKeys(const std::vector<std::int32_t>& commands) {
  // Releases the earlier registrations first: a command's first key may have changed, and its old
  // key would otherwise stay held under the same id.
  UnregisterGlobalKeys();
  bool all = true;
  for (std::int32_t command : commands) {
    const std::vector<THotKey> keys = KeysOfCommand(command);
    if (keys.empty()) continue;
    // Just the first stroke and its modifiers are registered: 0x424B04 becomes 0x4B04.
    const THotKey key = keys.front() & 0xFFFF;
    // Without the hook this counts as a refusal, so the result is false as soon as one command has
    // a key.
    if (MutableHotKeyServices().registerGlobal &&
        MutableHotKeyServices().registerGlobal(command, key)) {
      globalIds_.push_back(command);
      continue;
    }
    all = false;
    // Another program may hold the key; say so once rather than at every activation.
    if (!globalFailureReported_) {
      globalFailureReported_ = true;
      qCWarning(lcHotKeys).noquote()
          << "the system-wide key" << QString::fromStdString(HotKeyToText(key))
          << "could not be registered";
    }
  }
  return all;
}

void InstallSystemWideKeys() {
  // Works on a copy and changes two hooks, so the others that were set before stay in force.
  THotKeyServices services = MutableHotKeyServices();
  services.registerGlobal = [](std::int32_t id, THotKey key) {
    return GrabGlobalKey(id, static_cast<int>(HotKeyFirst(key)), HotKeyShift(key));
  };
  services.unregisterGlobal = [](std::int32_t id) { ReleaseGlobalKey(id); };
  MutableHotKeyServices() = std::move(services);
  SetGlobalKeyHandler([](std::int32_t command) { ExecuteCommand(command); });
  // Comes last because registering goes through the hooks stored above.
  RegisterProgramGlobalKeys();
}

void RegisterProgramGlobalKeys() {
  GetHotKeyManager().RegisterGlobalKeys({kHotKeyCmdNextMisspelling});
}

void THotKeyManager::UnregisterGlobalKeys() {
  for (std::int32_t id : globalIds_) {
    if (MutableHotKeyServices().unregisterGlobal) MutableHotKeyServices().unregisterGlobal(id);
  }
  // The ids are forgotten even when there is no hook to release them with.
  globalIds_.clear();
}

// ---- Settings ----

void THotKeyManager::LoadFrom(const TGeneralOptions& options) {
  // Replaces the lists but does not renew the system-wide keys; RegisterProgramGlobalKeys has to
  // run afterwards for a changed key to take effect there.
  overrides_ = HotKeyOverridesFromText(options.hotKeyOverrides);
  for (int kind = 0; kind < kHotKeyValueKinds; ++kind)
    complexCommands[kind] =
        SplitLines(options.complexCommandHotKeys[static_cast<std::size_t>(kind)]);
  symbols = SplitLines(options.symbolHotKeys);
  favouriteSymbols = SplitLines(options.favouriteSymbols);
}

void THotKeyManager::SaveTo(TGeneralOptions& options) const {
  // The lists hold the raw lines, so a line that no lookup could parse is written back with the
  // rest.
  options.hotKeyOverrides = HotKeyOverridesToText(overrides_);
  for (int kind = 0; kind < kHotKeyValueKinds; ++kind)
    options.complexCommandHotKeys[static_cast<std::size_t>(kind)] =
        JoinLines(complexCommands[kind]);
  options.symbolHotKeys = JoinLines(symbols);
  options.favouriteSymbols = JoinLines(favouriteSymbols);
}

// ---- Texts ----

std::string HotKeyToText(THotKey key) {
  if (key == 0) return std::string();
  std::string text = StrokeText(HotKeyShift(key), HotKeyFirst(key));
  // The second key is named without modifiers, as the key stores none for it: 0x424B04 is Ctrl+K
  // and then a plain B.
  if (HotKeySecond(key) != 0)
    text = FormatUiText(kTxtKeyTwoStrokes, text, KeyName(HotKeySecond(key)));
  return text;
}

std::string FirstHotKeyText(std::int32_t command) {
  const std::vector<THotKey> keys = GetHotKeyManager().KeysOfCommand(command);
  return keys.empty() ? std::string() : HotKeyToText(keys.front());
}

std::string FormatCaptionWithHotKey(const std::string& caption, THotKey key) {
  const std::string keyText = HotKeyToText(key);
  if (keyText.empty()) return caption;
  if (caption.empty()) return keyText;
  return caption + " (" + keyText + ")";
}

bool IsReservedHotKey(THotKey key) {
  const std::uint32_t shift = HotKeyShift(key);
  const std::uint32_t first = HotKeyFirst(key);
  // Ctrl or Shift does not free these keys; with Alt held they pass this test and go on to the
  // list below.
  if ((shift & kAltKey) == 0 && (first == kVkEscape || (first >= kVkPrior && first <= kVkDown)))
    return true;
  // A second stroke is judged as if the first one's modifiers were still held: after the prefix
  // 0x4B04, F4 (0x73) is checked as 0x7304, Ctrl+F4, and is refused.
  const THotKey effective = HotKeySecond(key) != 0 ? MakeHotKey(shift, HotKeySecond(key)) : key;
  constexpr THotKey kDesktopKeys[] = {0x7302, 0x2002, 0x7304, 0x7504, 0x7901};
  return std::find(std::begin(kDesktopKeys), std::end(kDesktopKeys), effective) !=
         std::end(kDesktopKeys);
}

}  // namespace qm
