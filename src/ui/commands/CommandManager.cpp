// The command manager: captions and hints by number, dispatch by range, the
// command target stack and the stamp of the last command.
#include "ui/commands/CommandManager.h"

#include <chrono>
#include <memory>
#include <optional>

#include "core/Environment.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "editing/TableCommands.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/LocalizedNames.h"

namespace qm {

namespace {

// Turns command numbers into captions, hints and handler calls. Execute and ExecuteValue both pass
// through Run, which closes popups, asks IsCommandEnabled and then lets the caller find the
// handler registered for the number's range. Handlers must therefore be set before commands can
// have an effect, and they belong to the manager that InitCommandManager replaces. The target
// stack lives beside the manager in the program state and decides which document a command acts
// on, with the active document as the default.
struct TCommandRangeSpan {
  std::int32_t first, last;
  TCommandRange range;
};

// Numbers in the gaps, such as 18000 to 89999, belong to no range; executing one passes through
// Run but reaches no handler.
constexpr TCommandRangeSpan kPlainRanges[] = {
    {100, 2999, TCommandRange::kFiles},         {3000, 5999, TCommandRange::kEditing},
    {6000, 8999, TCommandRange::kView},         {9000, 11999, TCommandRange::kParagraphs},
    {12000, 14999, TCommandRange::kCharacters}, {15000, 17999, TCommandRange::kObjects},
    {90000, 92999, TCommandRange::kWindows},    {100000, 102999, TCommandRange::kHelp},
};

// Kept apart from the plain ranges so that a number needing a value finds no handler through
// Execute, and a plain number finds none through ExecuteValue.
constexpr TCommandRangeSpan kValuedRanges[] = {
    {200000, 202999, TCommandRange::kValuedFiles},
    {203000, 205999, TCommandRange::kValuedEditing},
    {206000, 208999, TCommandRange::kValuedView},
    {209000, 211999, TCommandRange::kValuedParagraphs},
    {212000, 214999, TCommandRange::kValuedCharacters},
    {215000, 217999, TCommandRange::kValuedTables},
};

// Taking the array by reference lets N be deduced, so one function serves both tables although
// their lengths differ.
template <std::size_t N>
TCommandRange RangeIn(const TCommandRangeSpan (&spans)[N], std::int32_t command) {
  for (const TCommandRangeSpan& span : spans) {
    if (InCommandSpan(command, span.first, span.last)) return span.range;
  }
  return TCommandRange::kNoRange;
}

// Numbers shown with the caption and hint of another command.
std::int32_t CaptionAlias(std::int32_t command) {
  if (command == kCmdNewBookmarkAlias) return kCmdNewBookmark;
  if (command == kCmdNewIndexEntryAlias) return kCmdNewIndexEntry;
  return command;
}

// Numbers that share the hot keys of another command.
std::int32_t HotKeyAlias(std::int32_t command) {
  // These pairs affect the hot key alone; the caption and hint still come from the command's own
  // number. The box 212200, for example, shows the keys of 12080.
  switch (command) {
    case 291:
      return 290;
    case 7410:
      return 7200;
    case 206100:
      return 6160;
    case 209050:
      return 9060;
    case 212100:
      return 12060;
    case 212200:
      return 12080;
    default:
      return command;
  }
}

constexpr int kBrowseObjectKinds = 13;

// Captions that follow the program's state rather than the table.
std::optional<std::string> StateCaption(const TCommandManager& manager, std::int32_t command) {
  const int kind = manager.browseObjectKind;
  switch (command) {
    case kCmdDeleteCells: {
      // Whole columns, rows or the table go as such; plain cells ask how.
      static constexpr const char* kCaptions[] = {"Delete Cells...", "Delete Columns",
                                                  "Delete Rows", "Delete Table"};
      TDoc* target = CommandTargetDoc();
      const std::uint8_t selected = target ? TableSelectionKind(*target) : 0;
      // Kinds 1 to 3 pick columns, rows or the table. Kind 0, a missing target and any value above
      // 3 give "Delete Cells...", which keeps the index inside the array.
      return kCaptions[selected < 4 ? selected : 0];
    }
    case kCmdInstallPortable:
      return UiText(IsPortable() ? kTxtInstallAsNonPortable : kTxtInstallAsPortable);
    case kCmdPreviousBrowseObject:
    case kCmdNextBrowseObject: {
      // An empty string is still a value, so the table is not used for it; GetCaption then applies
      // its own fallback.
      if (kind < 0 || kind >= kBrowseObjectKinds) return std::string();
      const TUiText first = command == kCmdPreviousBrowseObject ? kTxtPreviousFind : kTxtNextFind;
      // Relies on the 13 texts of each direction being numbered consecutively in the order of the
      // kinds: kind 3 takes the text three after the Find one.
      return UiText(static_cast<TUiText>(first + kind));
    }
    default:
      return std::nullopt;
  }
}

// A hint may end with "#" and the number of its help topic.
TCommandHint SplitHelpTopic(std::string hint) {
  const std::size_t mark = hint.rfind('#');
  // The length counts the mark itself, so at most nine digits pass and the largest topic,
  // 999999999, fits in 32 bits. A mark with nothing after it stays part of the text.
  if (mark == std::string::npos || mark + 1 == hint.size() || hint.size() - mark > 10) {
    return {std::move(hint), 0};
  }
  std::int32_t topic = 0;
  for (std::size_t i = mark + 1; i < hint.size(); ++i) {
    // One character that is not a digit makes the mark ordinary text, and the hint is returned
    // uncut.
    if (hint[i] < '0' || hint[i] > '9') return {std::move(hint), 0};
    topic = topic * 10 + (hint[i] - '0');
  }
  // "Opens a file.#1234" has its mark at 13, gives topic 1234 and is cut to "Opens a file.".
  hint.resize(mark);
  return {std::move(hint), topic};
}

// The current override and the ones it replaced. The documents are not owned, so each must outlive
// its time on the stack.
struct TTargetStack {
  TDoc* pushed = nullptr;
  std::vector<TDoc*> saved;
};

TTargetStack& Targets() { return ProgramState().Part<TTargetStack>(); }

// Stamps the end of a command run however the run ends.
class TCommandStamp {
 public:
  explicit TCommandStamp(TCommandManager& manager) : manager_(manager) {}
  ~TCommandStamp() { manager_.lastCommandTick = CommandTickNow(); }
  TCommandStamp(const TCommandStamp&) = delete;
  TCommandStamp& operator=(const TCommandStamp&) = delete;

 private:
  TCommandManager& manager_;
};

}  // namespace

TCommandRange PlainCommandRange(std::int32_t command) { return RangeIn(kPlainRanges, command); }

TCommandRange ValuedCommandRange(std::int32_t command) { return RangeIn(kValuedRanges, command); }

std::uint32_t CommandTickNow() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // Keeps 31 bits, so the tick starts again from 0 after about 24.8 days: 0x80000005 becomes 5.
  // Code that subtracts two ticks has to allow for that. The steady clock is unaffected by changes
  // to the system time.
  return static_cast<std::uint32_t>(ms) & 0x7FFFFFFFu;
}

TCommandManager::TCommandManager() = default;

std::string TCommandManager::GetCaption(std::int32_t command, std::uint32_t flags) const {
  command = CaptionAlias(command);
  // The program's state takes precedence over the table. The argument of value_or is evaluated in
  // either case, so the table lookup runs even when its result is dropped.
  std::string caption =
      StateCaption(*this, command)
          .value_or(LocalizedNameOf(CommandCaptionTable(), command, kNameListCommands));
  if (caption.empty()) {
    // Lets a caller tell a missing caption from a real one; this return also skips the hot key.
    if ((flags & kCaptionNoFallback) != 0) return caption;
    caption = UiText(kTxtUnknownCommand);
  }
  if ((flags & kCaptionWithHotKey) != 0) {
    const std::string key = GetHotKeyText(command);
    if (!key.empty()) caption += " (" + key + ")";
  }
  return caption;
}

std::string TCommandManager::GetHotKeyText(std::int32_t command) const {
  return CommandContext().ShortcutText(HotKeyAlias(command));
}

TCommandHint TCommandManager::GetHint(std::int32_t command) const {
  return SplitHelpTopic(
      LocalizedNameOf(CommandHintTable(), CaptionAlias(command), kNameListCommandHints));
}

template <class Dispatch>
void TCommandManager::Run(std::int32_t command, Dispatch dispatch) {
  // Created first, so that a disabled command, a number without a handler and an exception all
  // still update lastCommandTick.
  TCommandStamp stamp(*this);
  ICommandContext& context = CommandContext();
  context.HideTypingPopups();
  if (TDoc* target = CommandTargetDoc()) context.EndShowFragment(*target);
  // The query comes after the popups and the shown fragment are dealt with, so it judges the state
  // the handler will meet. A refusal is silent; the caller can read the reason through
  // GetDisabledReason.
  if (!IsCommandEnabled(command)) return;
  dispatch();
}

void TCommandManager::Execute(std::int32_t command) {
  Run(command, [&] {
    const TCommandRange range = PlainCommandRange(command);
    // Must precede the array access, since kNoRange has no handler slot.
    if (range == TCommandRange::kNoRange) return;
    if (const TCommandHandler& handler = handlers_[static_cast<std::size_t>(range)]) {
      handler(command);
    }
  });
}

void TCommandManager::ExecuteValue(std::int32_t command, const TCommandValue& value) {
  Run(command, [&] {
    const TCommandRange range = ValuedCommandRange(command);
    if (range == TCommandRange::kNoRange) return;
    if (const TValuedCommandHandler& handler = valuedHandlers_[static_cast<std::size_t>(range)]) {
      handler(command, value);
    }
  });
}

void TCommandManager::ItemClick(const TCommandItem& item) {
  ICommandContext& context = CommandContext();
  if (item.customizableBar >= 0 && context.CustomizeToolbarsOpen()) {
    // Selecting the bar does not use up the click; the command is still executed below.
    context.SelectBarForCustomizing(item.customizableBar);
  }
  const bool wasFromContextMenu = invokedFromContextMenu;
  // Sets the flag but does not clear it: a main menu item leaves the value it finds.
  if (!item.inMainMenu) invokedFromContextMenu = true;
  // Puts the earlier value back when the function ends, also if the command throws, so a click
  // handled inside another one does not disturb the outer flag.
  struct TRestore {
    bool& flag;
    bool value;
    ~TRestore() { flag = value; }
  } restore{invokedFromContextMenu, wasFromContextMenu};
  Execute(item.command);
}

// True means the message was taken over, not that anything happened: a disabled command returns
// true as well.
bool TCommandManager::HandleClipboardMessage(TClipboardMessage message) {
  switch (message) {
    case TClipboardMessage::kCut:
      Execute(kCmdCut);
      return true;
    case TClipboardMessage::kCopy:
      Execute(kCmdCopy);
      return true;
    case TClipboardMessage::kPaste:
      Execute(kCmdPaste);
      return true;
    case TClipboardMessage::kDelete:
      Execute(kCmdDelete);
      return true;
    default:
      return false;
  }
}

void TCommandManager::SetHandler(TCommandRange range, TCommandHandler handler) {
  if (range == TCommandRange::kNoRange)
    throw EInternalError("no handler for numbers outside the ranges");
  // A later call for the same range replaces the earlier handler.
  handlers_[static_cast<std::size_t>(range)] = std::move(handler);
}

void TCommandManager::SetValuedHandler(TCommandRange range, TValuedCommandHandler handler) {
  if (range == TCommandRange::kNoRange)
    throw EInternalError("no handler for numbers outside the ranges");
  valuedHandlers_[static_cast<std::size_t>(range)] = std::move(handler);
}

std::string TCommandManager::GetDisabledReason() const { return DisabledReasonText(); }

TCommandManager& GetCommandManager() { return ProgramState().Part<TCommandManager>(); }

void InitCommandManager() {
  ProgramState().Drop<TCommandManager>();
  GetCommandManager();
  // Drops overrides left on the stack, so the active document is the target again.
  Targets() = TTargetStack{};
  ResetCommandRoutineState();
}

void ExecuteCommand(std::int32_t command) { GetCommandManager().Execute(command); }

void ExecuteValueCommand(std::int32_t command, const TCommandValue& value) {
  GetCommandManager().ExecuteValue(command, value);
}

TDoc* CommandTargetDoc() {
  TTargetStack& stack = Targets();
  return stack.pushed ? stack.pushed : CommandContext().ActiveDocument();
}

// The previous override is saved even when it is null. Pushing A and then B leaves null and A
// saved; one pop brings back A, the next the active document. Pushing null makes the active
// document the target until the matching pop.
void PushCommandTarget(TDoc* document) {
  TTargetStack& stack = Targets();
  stack.saved.push_back(stack.pushed);
  stack.pushed = document;
}

void PopCommandTarget() {
  TTargetStack& stack = Targets();
  // Thrown before anything changes, so an unmatched pop leaves the current target as it was.
  if (stack.saved.empty()) throw EInternalError("command target popped more often than pushed");
  stack.pushed = stack.saved.back();
  stack.saved.pop_back();
}

int CommandTargetDepth() { return static_cast<int>(Targets().saved.size()); }

}  // namespace qm
