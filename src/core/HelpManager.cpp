/*
 * Turns help-context numbers into pages of the help site and opens them in the browser. A number
 * is looked up in a sorted table built into the program, the name found becomes a page name, and
 * the page is joined to the site and a language folder to give the address. The clock, the
 * browser, the sound, the site and the notice about a missing site are reached through replaceable
 * functions, which start as the program's own. The manager remembers when it last acted, so a
 * quick repeat does nothing.
 */
#include "core/HelpManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/Sounds.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/WebSite.h"
#include "core/text/Unicode.h"

namespace qm {
namespace {

// The names are views of string literals, so a name handed out by the lookup stays valid for the
// whole run.
struct THelpEntry {
  std::int32_t topic;
  std::string_view name;
};

// Ascending by number, for the binary search.
constexpr std::array kHelpIndex = std::to_array<THelpEntry>({
    {2500, "_doc_formats*"},
    {2700, "_organize_favorites*"},
    {3100, "save_as_web*"},
    {4000, "_page_settings*"},
    {4100, "_print*"},
    {6000, "find_replace*"},
    {6100, "_go_to*"},
    {7000, "_insert_symbol*"},
    {8000, "_date_and_time*"},
    {8050, "fields*"},
    {8150, "hyperlinks*"},
    {8200, "_toc*"},
    {8210, "_toc_entries*"},
    {9000, "_font_format*"},
    {9100, "_format_brush_font_format*"},
    {10000, "_par_format*"},
    {10100, "_format_brush_par_format*"},
    {11000, "_tabs*"},
    {12000, "_edit_style_list*"},
    {13000, "_edit_style*"},
    {14000, "_style_font_format*"},
    {15000, "_style_par_format*"},
    {15010, "lists_2*#_2_3"},
    {15100, "_columns*"},
    {16000, "_lang_coding*"},
    {17000, "_scale_font*"},
    {19000, "pictures*#dlg"},
    {20000, "spellchecking*#manual"},
    {20010, "power_type*"},
    {20020, "overused_words*"},
    {20030, "writing_target*"},
    {20100, "_autocorrect*"},
    {20150, "_autocorrect_options*"},
    {20175, "_autocorrect_rules*"},
    {20200, "_autocorrect_ordinals*"},
    {21000, "_page_numbering*"},
    {21900, "customize_hotkeys*"},
    {23000, "_sound_settings*"},
    {24000, "_general_settings*"},
    {24001, "_view_settings*"},
    {24002, "_edit_settings*"},
    {24003, "_loadsave_settings*"},
    {24004, "_colors_settings*"},
    {24005, "_spellcheck_settings*"},
    {24006, "_textlayout_settings*"},
    {24007, "_accessibility_settings*"},
    {24550, "_general_settings*#Measurements"},
    {30000, "_spellcheck_systems*"},
    {31000, "backup_files*"},
    {32000, "_text_cursor_options*"},
    {35000, "_activate_window*"},
    {36000, "_print_envelopes*"},
    {36500, "_address_books*"},
    {37000, "_envelopes*"},
    {37200, "_organize_clip_lib*"},
    {37400, "_edit_folder_history*"},
    {37500, "_customize_hyph*"},
    {37510, "_hyphenation*"},
    {37520, "_manual_hyph*"},
    {37600, "footnotes*"},
    {37610, "ebook*#dlg"},
    {37615, "pdf*"},
    {37620, "batch_conversion*"},
    {37625, "table_sorting*"},
    {37630, "table_formatting*"},
    {37650, "_xe_new*"},
    {37651, "_xe_modify*"},
    {37655, "_index*"},
    {37700, "spotlight*"},
    {37800, "fast_navigation*"},
    {37900, "nav_tool*"},
    {38000, "toolbars*#customize"},
    {207100, "line_numbers*"},
    {212460, "control_board_sections*"},
    {212480, "control_board_lists*"},
    {212484, "control_board_reveal*"},
    {212485, "control_board_selection*"},
    {215100, "zooming*"},
    {217100, "saved_searches*"},
    {217200, "batch_find_replace*"},
    {218180, "view_modes*"},
    {218200, "sidebyside*"},
    {218250, "split_view*"},
    {219500, "dropcaps*"},
    {222100, "control_board*"},
    {223000, "toolbars*"},
    {223100, "document_bar*"},
    {223150, "statusbar*"},
    {223200, "ruler*"},
    {225500, "installing_fonts*"},
    {226100, "paragraph_borders*"},
    {228050, "thesaurus*"},
    {231000, "sounds*"},
    {232000, "portable*"},
    {233000, "factory_settings*"},
    {234000, "highlight_sel_instances*"},
});

// Equal neighbours fail as well as descending ones, so a number entered twice stops the build just
// as a misplaced one does.
constexpr bool Ascending() {
  for (std::size_t i = 1; i < kHelpIndex.size(); ++i)
    if (kHelpIndex[i - 1].topic >= kHelpIndex[i].topic) return false;
  return true;
}
static_assert(Ascending(), "the help index is searched by halving");

// The position is the language number given to SetLanguage, so the order must not change.
constexpr std::array<std::string_view, 2> kHelpLanguageCodes = {"en", "fr"};

// The steady clock is not moved by setting the time of day. Cut to 32 bits, the count wraps after
// about 49.7 days, which OpenHelpPage allows for.
std::uint32_t SteadyTickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

THelpOutlets ProgramOutlets() {
  THelpOutlets outlets;
  outlets.tickCount = SteadyTickCount;
  outlets.openAddress = [](const std::u16string& address) { OpenHyperlink(address); };
  outlets.playSound = [](std::int32_t event) { PlaySoundEvent(event); };
  outlets.site = ProgramSite;
  outlets.tellNoSite = [] {
    UserInterface().MessageBox(UiText(kTxtNoHelpSite), TMsgKind::kInformation, kBtnOK);
  };
  return outlets;
}

}  // namespace

std::string_view HelpIndexName(std::int32_t topic) {
  // Finds the first entry not below the number, which need not be the number itself: 4050 lands on
  // 4100, and the comparison below then gives an empty name. The end is tested first, because a
  // number above the last entry has nothing to compare with.
  const auto* found = std::lower_bound(
      kHelpIndex.begin(), kHelpIndex.end(), topic,
      [](const THelpEntry& entry, std::int32_t wanted) { return entry.topic < wanted; });
  return found != kHelpIndex.end() && found->topic == topic ? found->name : std::string_view{};
}

// Characters other than the star are copied, so an anchor stays behind the extension:
// "lists_2*#_2_3" becomes "lists_2.htm#_2_3". An empty name gives an empty page, which ShowTopic
// relies on.
std::string HelpPageOfName(std::string_view name) {
  std::string page;
  for (const char c : name) {
    if (c == '*') {
      page += ".htm";
    } else {
      page += c;
    }
  }
  return page;
}

THelpManager::THelpManager() : outlets_(ProgramOutlets()) {}

void THelpManager::SetSite(std::string_view site) {
  // Keeps its own copy, as the view may not outlive the call. The text is stored unfiltered;
  // Site() filters it at each use. A later SetOutlets replaces this site along with the other
  // outlets.
  outlets_.site = [secure = std::string(site)] { return secure; };
}

std::string THelpManager::Site() const {
  // The address is handed to the browser as it is: nothing but a secure
  // web address may come from a settings file.
  return outlets_.site ? SecureSiteOf(outlets_.site()) : std::string();
}

std::string THelpManager::AddressOf(std::string_view page) const {
  const std::string site = Site();
  if (site.empty()) return {};
  // With language 1, "pictures.htm#dlg" gives the site followed by "/fr/help/pictures.htm#dlg";
  // language 5 is outside the table and falls back to "en".
  const std::string_view language =
      kHelpLanguageCodes[language_ < kHelpLanguageCodes.size() ? language_ : 0];
  return site + "/" + std::string(language) + "/help/" + std::string(page);
}

void THelpManager::ShowTopic(std::int32_t topic) {
  const std::string page = HelpPageOfName(HelpIndexName(topic));
  // An unknown number must stop here: OpenHelpPage takes an empty page as the start page and would
  // open that instead.
  if (!page.empty()) OpenHelpPage(page);
}

bool THelpManager::OpenHelpPage(std::string_view page) {
  // Read once, so the test and the stored time agree.
  const std::uint32_t now = outlets_.tickCount ? outlets_.tickCount() : 0;
  // Unsigned difference: right across the clock's wrap as well.
  if (lastOpenedTick_ && now - *lastOpenedTick_ < kHelpRepeatGapMs) return false;
  const std::string address = AddressOf(page);
  if (address.empty()) {
    // A missing site counts as an attempt too, so a held key does not bring up the notice again at
    // once. A call refused for coming too soon leaves the time alone: after an opening at 1000,
    // one at 3500 is refused and one at 4000 goes through.
    lastOpenedTick_ = now;
    if (outlets_.tellNoSite) outlets_.tellNoSite();
    return false;
  }
  if (outlets_.openAddress) outlets_.openAddress(Utf8ToUtf16(address));
  if (outlets_.playSound) outlets_.playSound(kSoundHelp);
  lastOpenedTick_ = now;
  return true;
}

THelpManager& GetHelpManager() { return ProgramState().Part<THelpManager>(); }

}  // namespace qm
