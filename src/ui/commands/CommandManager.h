// The command manager: the one object through which every command runs. It
// gives each number its caption and hint, checks that the command may run
// now, hands it to the handler of its range, and keeps the command target,
// the document that commands act on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/commands/CommandNumbers.h"

namespace qm {

class TDoc;

// The value record of a valued command (the zoom, style, font or size chosen
// in a toolbar box; a colour; a file to add to the favourites).
struct TCommandValue {
  std::int32_t number = 0;  // a percentage, size, level, colour or mode
  std::int32_t kind = 0;    // a second number: the zoom fit mode, a step flag
  std::u16string text;      // a style or font name, an address, a file name
  std::u16string folder;    // the favourites subfolder
  // A point in the document window (the zoom keeps it in place).
  std::int32_t x = 0;
  std::int32_t y = 0;
};

using TCommandHandler = std::function<void(std::int32_t command)>;
using TValuedCommandHandler = std::function<void(std::int32_t command, const TCommandValue& value)>;

// What a menu item or bar button that was clicked carries.
struct TCommandItem {
  std::int32_t command = 0;
  bool inMainMenu = true;  // false for the items of context and drop-down menus
  // The index of the command bar that holds the button when that bar can be
  // customised; -1 otherwise.
  int customizableBar = -1;
};

// A command's hint: the text in the viewer's markup without its help topic,
// and the topic (0 when the hint names none).
struct TCommandHint {
  std::string text;
  std::int32_t helpTopic = 0;
};

enum TCaptionFlags : std::uint32_t {
  kCaptionWithHotKey = 1,  // "%s (%s)" with the first hot key, when there is one
  kCaptionNoFallback = 2,  // an unknown number gives "" instead of "Unknown command"
};

// The standard edit actions a command window passes to the manager.
enum class TClipboardMessage : std::uint8_t { kCut, kCopy, kPaste, kDelete, kSelectAll };

class TCommandManager {
 public:
  TCommandManager();

  // ---- Captions and hints ----
  std::string GetCaption(std::int32_t command, std::uint32_t flags = 0) const;
  // The text of the first hot key of the command (or of the command whose
  // keys it shares); empty when it has none.
  std::string GetHotKeyText(std::int32_t command) const;
  TCommandHint GetHint(std::int32_t command) const;
  // The rich hint of the advanced tooltip: the caption in bold, the hot key,
  // the hint, what the command would act on now or why it is disabled (not
  // while the toolbars are being customised), and the F1 note when the hint
  // has a help page.
  TCommandHint GetCommandHint(std::int32_t command) const;

  // ---- Running commands ----
  // Each hides the typing popups, ends the target's fragment display, runs
  // the enabled test and, when it passes, the handler of the number's range;
  // every run, enabled or not, stamps the time of the last command.
  void Execute(std::int32_t command);
  void ExecuteValue(std::int32_t command, const TCommandValue& value);
  // A menu item or bar button was clicked.
  void ItemClick(const TCommandItem& item);
  // A command window's standard edit action: Cut, Copy, Paste and Delete run
  // their commands and count as handled; any other action passes.
  bool HandleClipboardMessage(TClipboardMessage message);

  // The handler of a range; an empty one (the default) leaves the range's
  // numbers doing nothing.
  void SetHandler(TCommandRange range, TCommandHandler handler);
  void SetValuedHandler(TCommandRange range, TValuedCommandHandler handler);

  // The reason text of the most recent outermost enabled test.
  std::string GetDisabledReason() const;

  // ---- State ----
  // The kind of table data on the clipboard (0 cells, 1 whole columns, 2 whole
  // rows, 3 a table); 255 when not known. Read when the paste commands are
  // tested.
  std::uint8_t tableClipboardKind = 255;
  // The clipboard change count at the last paste test that read the own-data
  // marker; a different count means the clipboard changed since.
  std::uint64_t clipboardChangeSeen = ~std::uint64_t{0};
  // The browse object of Previous and Next (0 find ... 12 table), chosen with
  // commands 4230 to 4242 and kept in the settings; Page until they are read.
  int browseObjectKind = 4;
  // Set while a command clicked in a context or drop-down menu runs.
  bool invokedFromContextMenu = false;
  // Milliseconds of the steady clock, top bit cleared, at the end of the last
  // command run; the idle logic compares it with the time now.
  std::uint32_t lastCommandTick = 0;

 private:
  template <class Dispatch>
  void Run(std::int32_t command, Dispatch dispatch);

  std::array<TCommandHandler, kCommandRangeCount> handlers_;
  std::array<TValuedCommandHandler, kCommandRangeCount> valuedHandlers_;
};

TCommandManager& GetCommandManager();
// Makes a fresh manager (start-up; tests): no handlers, nothing known of the
// clipboard, no pushed target, the mouse mode off and no copied formats.
void InitCommandManager();

void ExecuteCommand(std::int32_t command);
void ExecuteValueCommand(std::int32_t command, const TCommandValue& value);

// ---- The command target ----
// The pushed target when one is set, else the active document; null when
// neither exists.
TDoc* CommandTargetDoc();
// Saves the current pushed target and makes the document the target (null
// leaves the active document the target). Callers pop what they push;
// TCommandTargetScope does it for them.
void PushCommandTarget(TDoc* document);
void PopCommandTarget();
int CommandTargetDepth();

class TCommandTargetScope {
 public:
  explicit TCommandTargetScope(TDoc* document) { PushCommandTarget(document); }
  ~TCommandTargetScope() { PopCommandTarget(); }
  TCommandTargetScope(const TCommandTargetScope&) = delete;
  TCommandTargetScope& operator=(const TCommandTargetScope&) = delete;
};

// The steady clock in milliseconds with the top bit cleared.
std::uint32_t CommandTickNow();

}  // namespace qm
