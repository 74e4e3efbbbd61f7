// The hot-key manager: turns the key strokes no window consumed into
// commands. It holds the built-in key table, the user's overrides of it and
// the keys given to fonts, sizes, colours and symbols; assembles one- and
// two-stroke keys; collects the Alt codes typed on the keypad; renders keys
// as text; lists the free keys; and keeps the system-wide keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/HotKeyOverrides.h"
#include "resources/HotKeyTable.h"

namespace qm {

struct TGeneralOptions;
class TDoc;

constexpr THotKey MakeHotKey(std::uint32_t shift, std::uint32_t key, std::uint32_t second = 0) {
  return (shift & 0xFF) | (key & 0xFF) << 8 | (second & 0xFF) << 16;
}
constexpr std::uint32_t HotKeyShift(THotKey key) { return key & 0xFF; }
constexpr std::uint32_t HotKeyFirst(THotKey key) { return (key >> 8) & 0xFF; }
constexpr std::uint32_t HotKeySecond(THotKey key) { return (key >> 16) & 0xFF; }

// The complex-command lists: the values given keys of their own.
enum THotKeyValueKind : int {
  kHotKeyFont = 0,
  kHotKeyFontSize = 1,  // half-points
  kHotKeyFontColor = 2,
  kHotKeyHighlight = 3,
};
inline constexpr int kHotKeyValueKinds = 4;

// What the hot keys need of the program. Every member may be empty; the
// comment says what happens then.
struct THotKeyServices {
  // Restores saved selection 0-9 of the active document; true when the slot
  // held one. Empty: no slot holds one.
  std::function<bool(int slot)> restoreSavedSelection;
  // Opens a help topic. Empty: nothing.
  std::function<void(std::int32_t topic)> showHelpTopic;
  // The document's window takes an Alt code ("X" for Alt+X). Empty: its
  // window's Alt-code routine, when it has a document window.
  std::function<void(TDoc&, std::u16string_view digits)> insertAltCode;
  // AltGr is held: its characters are never hot keys. Empty: the modifier
  // state the desktop reports.
  std::function<bool()> altGrDown;
  // Registers a key with the desktop under an id; false when refused.
  // Empty: the desktop offers no system-wide keys.
  std::function<bool(std::int32_t id, THotKey key)> registerGlobal;
  std::function<void(std::int32_t id)> unregisterGlobal;
};
const THotKeyServices& HotKeyServices();
void SetHotKeyServices(THotKeyServices services);

// What holds a key, in the order a key given to something else is looked
// for: a command, a value, a Format Palette entry, a symbol.
struct THotKeyOwner {
  enum TKind : std::uint8_t { kNone, kCommand, kValue, kPaletteEntry, kSymbol };
  TKind kind = kNone;
  std::int32_t command = -1;  // kCommand
  int valueKind = 0;          // kValue: a THotKeyValueKind
  std::string value;          // kValue: the font name, or the number in decimal
  // kValue and kSymbol: the line of the list; kPaletteEntry: the entry.
  int index = -1;
  std::string symbolFont;  // kSymbol
  char16_t character = 0;  // kSymbol
};

// Everything the Hot Keys dialog may change, so that Cancel can put it back:
// besides the overrides and the values' keys, the keys of symbols and
// palette entries that a reassignment took away.
struct THotKeySnapshot {
  std::vector<THotKeyOverride> overrides;
  std::array<std::vector<std::string>, kHotKeyValueKinds> complexCommands;
  std::vector<std::string> symbols;
  std::vector<THotKey> paletteKeys;  // by entry
};

class THotKeyManager {
 public:
  THotKeyManager();

  // ---- Strokes ----
  // A key that a window did not handle; true when it was used.
  bool KeyPressed(std::uint32_t shift, int key);
  // A key went down with Alt held in the window of `document` (Ctrl may be
  // held too): the keypad's digits collect an Alt code and Alt+X converts
  // the code before the caret; true when the key was taken so. Any other
  // key ends the collecting and goes on as a hot key. `numLock` is the Num
  // Lock state.
  bool SysKeyDown(TDoc* document, std::uint32_t shift, int key, bool numLock);
  // A key was released: releasing Alt types the collected code into the
  // document. True when the release was swallowed by the collecting.
  bool SysKeyUp(TDoc* document, int key);
  bool CollectingAltCode() const { return collecting_; }
  // The pending first stroke of a two-stroke key (0 when none); Esc and any
  // key not bound after it end it.
  THotKey PendingKey() const { return pending_; }
  void CancelPendingKey() { pending_ = 0; }

  bool DispatchKey(THotKey key);

  // ---- The key table ----
  std::int32_t CommandOfKey(THotKey key) const;
  std::vector<THotKey> KeysOfCommand(std::int32_t command) const;
  std::vector<THotKey> BuiltinKeysOfCommand(std::int32_t command) const;
  bool IsPrefixKey(THotKey key) const;
  void AddKey(std::int32_t command, THotKey key);
  void RemoveKey(std::int32_t command, THotKey key);
  void SetKeys(std::int32_t command, std::vector<THotKey> keys);
  void DeleteOverride(std::int32_t command);
  const std::vector<THotKeyOverride>& Overrides() const { return overrides_; }
  // The caption, a tab and the text of the command's first key.
  std::string MenuCaption(std::int32_t command, const std::string& caption) const;

  // ---- Keys of values and symbols ----
  // The key of a value (a font name, else the number in decimal) and its
  // line; 0 and -1 when it has none.
  THotKey FindComplexCommand(int kind, std::string_view value, int& line) const;
  struct TValueOfKey {
    int line = -1;
    int kind = 0;
    std::string value;  // the font name, or the number in decimal
  };
  TValueOfKey ComplexCommandOfKey(THotKey key) const;
  void AddComplexCommand(int kind, std::string_view value, THotKey key);
  struct TSymbolOfKey {
    int line = -1;
    char16_t character = 0;
    std::string font;
  };
  THotKey FindSymbol(std::string_view font, char16_t character, int& line) const;
  TSymbolOfKey SymbolOfKey(THotKey key) const;
  // Gives the symbol the key (0: none): its old line goes, a new one is
  // added at the end.
  void SetSymbolKey(std::string_view font, char16_t character, THotKey key);

  // Keys not used by anything, in the order the Hot Keys dialog offers them.
  void ListFreeKeys(std::vector<THotKey>& list, bool withTwoStroke) const;

  // ---- Who holds a key ----
  THotKeyOwner OwnerOfKey(THotKey key) const;
  // How questions name the owner: the command's caption, the value's
  // caption, "Format Palette item (name)", "'font' symbol #code".
  std::string OwnerName(const THotKeyOwner& owner) const;
  // The keys of values (lists in kind order) and then of symbols, each list
  // from its last line to its first, with what holds them; lines that do
  // not parse are left out.
  std::vector<std::pair<THotKey, THotKeyOwner>> ValueAndSymbolKeys() const;
  // The owner no longer has the key: a command loses it from its keys, a
  // value or symbol loses its line, a palette entry its key.
  void TakeKeyFrom(const THotKeyOwner& owner, THotKey key);
  // The built-in keys of every command again and no keys for values;
  // symbols and palette entries keep theirs.
  void RestoreAllBuiltinKeys();
  THotKeySnapshot TakeSnapshot() const;
  void PutBack(const THotKeySnapshot& snapshot);

  // ---- System-wide keys ----
  // Registers the first key of each command that has one; a refusal is
  // reported once (in the log) and the command is not remembered. Returns
  // whether every key was registered.
  bool RegisterGlobalKeys(const std::vector<std::int32_t>& commands);
  void UnregisterGlobalKeys();
  const std::vector<std::int32_t>& GlobalIds() const { return globalIds_; }

  // ---- Settings ----
  void LoadFrom(const TGeneralOptions& options);
  void SaveTo(TGeneralOptions& options) const;

  std::vector<std::string> complexCommands[kHotKeyValueKinds];
  std::vector<std::string> symbols;  // font, tab, character code, tab, key
  std::vector<std::string> favouriteSymbols;
  // The help topic of the command whose extended toolbar hint shows.
  std::int32_t hintHelpContext = 0;
  // Set while a dispatch runs: handlers tell a hot key from a click by it.
  bool dispatching = false;
  // The current stroke was taken as a command.
  bool strokeTaken = false;
  // The last key went down with Alt held on the keypad: the character the
  // desktop makes of it is not typed.
  bool keypadAlt = false;

 private:
  bool EnableCheck(std::int32_t command);
  bool DispatchToDocument(THotKey key);
  bool DispatchToPalette(TDoc& document, THotKey key);
  void TypeAltCode(TDoc& document, std::u16string_view digits);
  void Reinsert(THotKeyOverride record);

  std::vector<THotKey> builtinKeys_;
  std::vector<std::int32_t> builtinCommands_;
  std::vector<THotKeyOverride> overrides_;
  std::vector<std::int32_t> globalIds_;
  bool globalFailureReported_ = false;
  THotKey pending_ = 0;
  bool collecting_ = false;
  std::u16string digits_;
  std::string message_;
};

THotKeyManager& GetHotKeyManager();
// Gives the manager the desktop's system-wide keys (an X grab; none on
// other display servers), runs a grabbed key's command when it is pressed,
// and registers the program's system-wide command, Show next misspelling.
void InstallSystemWideKeys();
// A fresh manager with only the built-in keys (start-up; tests).
void InitHotKeyManager();
// Registers the program's system-wide command, Show next misspelling, with
// its current first key (after the keys changed, and at start-up).
void RegisterProgramGlobalKeys();
// The Format Palette entry whose key this is; -1 when none or no palette.
int PaletteEntryOfKey(THotKey key);

// "Ctrl+Alt+Shift+Key", and for a two-stroke key ", " and the second key.
std::string HotKeyToText(THotKey key);
// The text of the command's first hot key; empty when it has none.
std::string FirstHotKeyText(std::int32_t command);
// "Caption (Key)", the caption alone without a key, the key alone without
// a caption.
std::string FormatCaptionWithHotKey(const std::string& caption, THotKey key);
// Keys the Hot Keys dialog never gives out: the navigation keys and Esc
// without Alt, and what the desktop takes (Alt+F4, Alt+Space, Ctrl+F4,
// Ctrl+F6, Shift+F10), also as a second stroke.
bool IsReservedHotKey(THotKey key);

}  // namespace qm
