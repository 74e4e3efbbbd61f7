// The help: every dialog and panel carries a help-context number, which the
// built-in index turns into a page of the help site, opened in the browser.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// A page opened within this time of the previous one is not opened again:
// F1 pressed twice, or held down, opens one browser tab.
inline constexpr std::uint32_t kHelpRepeatGapMs = 3000;
inline constexpr std::int32_t kSoundHelp = 8300;

// The index's name of a help-context number ("pictures*#dlg"), empty when
// the index has none.
std::string_view HelpIndexName(std::int32_t topic);
// The page of an index name: each "*" made ".htm" ("pictures.htm#dlg").
std::string HelpPageOfName(std::string_view name);

// What the help needs of the program; tests replace the parts.
struct THelpOutlets {
  // Milliseconds of a clock that only runs forward; it may wrap.
  std::function<std::uint32_t()> tickCount;
  // Opens an address in the browser.
  std::function<void(const std::u16string& address)> openAddress;
  std::function<void(std::int32_t event)> playSound;
  // The site the help is on; none leaves the help without one.
  std::function<std::string()> site;
  // Says that no page was opened because no site is set.
  std::function<void()> tellNoSite;
};

class THelpManager {
 public:
  THelpManager();

  void SetOutlets(THelpOutlets outlets) { outlets_ = std::move(outlets); }
  // Only an https site is used; any other leaves the help without a site,
  // so that nothing opens. Without this the site comes from the settings.
  void SetSite(std::string_view site);
  std::string Site() const;
  // 0 "en", 1 "fr"; any other number is English.
  void SetLanguage(std::uint8_t language) { language_ = language; }

  // Opens the page of the number; nothing when the index has none.
  void ShowTopic(std::int32_t topic);
  // Opens the help's start page.
  void ShowContents() { OpenHelpPage({}); }
  // Opens the page ("" for the start page) under the help path of the
  // language; false when it was not opened.
  bool OpenHelpPage(std::string_view page);
  // The address of the page under the help path of the language; empty
  // without a site.
  std::string AddressOf(std::string_view page) const;

 private:
  THelpOutlets outlets_;
  std::uint8_t language_ = 0;
  std::optional<std::uint32_t> lastOpenedTick_;
};

// The program's help manager, made on first use.
THelpManager& GetHelpManager();

}  // namespace qm
