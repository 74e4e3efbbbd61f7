// The desktop's dark-theme preference and keyboard layouts, asked through
// the desktop's own tools (gdbus, gsettings, setxkbmap) and libxkbcommon.
#include "platform/base/DesktopSettings.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"

namespace qm::platform {
namespace {

// The standard output of a program found along PATH, when it ends within the
// time with status 0.
std::optional<std::string> ProgramOutput(const std::vector<std::string>& argv, int timeoutMs) {
  // The child's output travels through this pipe, which the parent reads until end of file, an
  // error or the deadline. A program that cannot be started ends with status 127 and so gives
  // nothing, like one that fails by itself.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    // The desktop tools' complaints (no session bus, no schema) are answers
    // of "unknown" to us, not messages for the user's terminal.
    if (const int devNull = ::open("/dev/null", O_WRONLY); devNull >= 0)
      ::dup2(devNull, STDERR_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // execvp needs a null pointer at the end of the list. The list must also hold at least the
    // program's name, since args[0] is what gets looked up.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::string out;
  // The steady clock is not moved by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  // The parent has closed its copy of the write end; otherwise read would not report end of file
  // when the child finishes, and the loop would run to the deadline.
  for (;;) {
    // Worked out again on each turn, so output arriving in small pieces does not extend the wait.
    // The test for zero or less also keeps a negative value from poll, which would take it as no
    // limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watch{pipeEnds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
      timedOut = true;
      break;
    }
    char buffer[4096];
    const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (count <= 0) break;
    // Beyond the cap the output is still read but dropped, so the child does not block on a full
    // pipe. The test precedes the append, so the text can reach 65535 + 4096 bytes.
    if (out.size() < 65536) out.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipeEnds[0]);
  // The kill has to precede waitpid, which would otherwise wait for a program that is still
  // running; waitpid then collects the child so that no zombie remains.
  if (timedOut) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Empty parts are kept because Combine pairs lists by position: "de,,us" gives three parts, and an
// empty text gives one empty part.
std::vector<std::string> SplitCommas(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma, npos - start is larger than what remains, and substr cuts it to the
    // end of the text.
    parts.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '"'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '"' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Pairs the n-th layout with the n-th variant; a missing variant becomes empty. "de,us" with
// "nodeadkeys" gives de/nodeadkeys and us with no variant.
std::vector<TLayoutName> Combine(std::string_view layouts, std::string_view variants) {
  std::vector<TLayoutName> names;
  const std::vector<std::string> variantList = SplitCommas(variants);
  const std::vector<std::string> layoutList = SplitCommas(layouts);
  for (std::size_t i = 0; i < layoutList.size(); ++i) {
    // Skipping an empty layout does not shift the index, so later layouts keep their own variants.
    if (layoutList[i].empty()) continue;
    names.push_back({layoutList[i], i < variantList.size() ? variantList[i] : std::string()});
  }
  return names;
}

// The value after "key" up to the end of its line ("layout:  de,us").
std::string_view ValueAfterKey(std::string_view text, std::string_view key) {
  // The key has to open the trimmed line, so "#XKBLAYOUT=" does not match "XKBLAYOUT=", and the
  // first matching line wins. Quotes around the value go with the trimming.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trimmed(text.substr(at, end - at));
    if (line.starts_with(key)) return Trimmed(line.substr(key.size()));
    at = end + 1;
  }
  return {};
}

}  // namespace

namespace {

// Without a session bus, asking the portal only makes gdbus try to start one.
bool HasSessionBus() {
  // An address in the environment is enough; otherwise the socket file "bus" has to exist in the
  // runtime directory.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

}  // namespace

// Asks the portal first and gsettings when the portal gives no readable number; nothing is
// returned when neither answers.
std::optional<bool> DesktopPrefersDarkTheme() {
  constexpr int kTimeoutMs = 1500;
  if (const auto portal = !HasSessionBus()
                              ? std::nullopt
                              : ProgramOutput({"gdbus", "call", "--session", "--timeout", "1",
                                               "--dest", "org.freedesktop.portal.Desktop",
                                               "--object-path", "/org/freedesktop/portal/desktop",
                                               "--method", "org.freedesktop.portal.Settings.Read",
                                               "org.freedesktop.appearance", "color-scheme"},
                                              kTimeoutMs)) {
    // "(<<uint32 1>>,)": 1 prefers dark, 2 light, 0 no preference.
    const std::size_t number = portal->find("uint32 ");
    // "uint32 " is seven characters long, so in "(<<uint32 1>>,)" it is found at 3 and the digit
    // stands at 10. Any digit but 1 returns false without asking gsettings.
    if (number != std::string::npos && number + 7 < portal->size())
      return (*portal)[number + 7] == '1';
  }
  if (const auto setting = ProgramOutput(
          {"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"}, kTimeoutMs)) {
    return setting->find("prefer-dark") != std::string::npos;
  }
  return std::nullopt;
}

// "layout:  de,us" with "variant: ,intl" gives de without a variant and us with intl.
std::vector<TLayoutName> ParseXkbQuery(std::string_view text) {
  return Combine(ValueAfterKey(text, "layout:"), ValueAfterKey(text, "variant:"));
}

std::vector<TLayoutName> ParseDefaultKeyboardFile(std::string_view text) {
  return Combine(ValueAfterKey(text, "XKBLAYOUT="), ValueAfterKey(text, "XKBVARIANT="));
}

// Tries the X server, then the system's keyboard file, then falls back to plain "us", so the
// result is never empty. A source that yields no layout passes on to the next.
std::vector<TLayoutName> ConfiguredKeyboardLayouts() {
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    if (const auto query = ProgramOutput({"setxkbmap", "-query"}, 1500)) {
      std::vector<TLayoutName> names = ParseXkbQuery(*query);
      if (!names.empty()) return names;
    }
  }
  std::string file;
  if (!ReadWholeFile("/etc/default/keyboard", limits::kMaxSystemFileBytes, file)) {
    std::vector<TLayoutName> names = ParseDefaultKeyboardFile(file);
    if (!names.empty()) return names;
  }
  return {{"us", ""}};
}

struct TKeyboardLayout::TState {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  // Either pointer may still be null, because Create returns early when a step fails and leaves
  // the cleanup to this destructor.
  ~TState() {
    if (keymap) xkb_keymap_unref(keymap);
    if (context) xkb_context_unref(context);
  }
};

TKeyboardLayout::TKeyboardLayout(std::unique_ptr<TState> state) : state_(std::move(state)) {}
// Defined here because deleting a TState needs its full definition, which is in this file.
TKeyboardLayout::~TKeyboardLayout() = default;

std::unique_ptr<TKeyboardLayout> TKeyboardLayout::Create(const TLayoutName& name) {
  auto state = std::make_unique<TState>();
  // The flag keeps the XKB_DEFAULT_ environment variables from influencing the names, so the
  // keymap follows the layout passed in.
  state->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!state->context) return nullptr;
  xkb_context_set_log_level(state->context, XKB_LOG_LEVEL_CRITICAL);
  xkb_rule_names names{};
  names.rules = "evdev";
  names.model = "pc105";
  // Borrowed from the caller's strings, which are needed just until the keymap is compiled.
  names.layout = name.layout.c_str();
  names.variant = name.variant.c_str();
  state->keymap = xkb_keymap_new_from_names(state->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!state->keymap) return nullptr;
  return std::unique_ptr<TKeyboardLayout>(new TKeyboardLayout(std::move(state)));
}

// Searches the first layout of the keymap by rising keycode, plain level before shifted, and
// returns the first hit. With "us", 'a' is found at level 0 and 'A' on the same key at level 1, so
// with shift. A character on a higher level is not found.
std::optional<TKeyPosition> TKeyboardLayout::KeyOf(char32_t character) const {
  const xkb_keysym_t wanted = xkb_utf32_to_keysym(character);
  if (wanted == XKB_KEY_NoSymbol) return std::nullopt;
  xkb_keymap* keymap = state_->keymap;
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
       ++key) {
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
      // A position producing several symbols at once is passed over, since it does not stand for
      // one character.
      if (count == 1 && syms[0] == wanted) return TKeyPosition{key, level == 1};
    }
  }
  return std::nullopt;
}

// The reverse of KeyOf, using the same layout 0 and the same two levels.
std::optional<char32_t> TKeyboardLayout::CharacterOf(TKeyPosition position) const {
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(state_->keymap, position.keycode, 0,
                                                     position.shift ? 1 : 0, &syms);
  if (count != 1) return std::nullopt;
  const std::uint32_t character = xkb_keysym_to_utf32(syms[0]);
  // Zero means the symbol has no character, as with the Shift key.
  if (character == 0) return std::nullopt;
  return character;
}

}  // namespace qm::platform
