// Spellcheckers fetched from the program's download site for languages that
// have none: the site setting, the installation of a module archive into the
// spellcheck folder, and the offer that walks the missing languages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The download site is the "DownloadHost" value of the "General" section:
// a host name, optionally with a port and an "https://" in front. Empty (the
// default) means no spellchecker can be downloaded.
inline constexpr std::string_view kDownloadHostSection = "General";
inline constexpr std::string_view kDownloadHostSetting = "DownloadHost";
std::u16string SpellcheckDownloadHost();
// The language's spellchecker can be fetched: a site is set and the
// language is one of the downloadable ones.
bool SpellcheckerDownloadable(std::int32_t language);

// What spellchecker downloads need of the program around them.
struct TSpellcheckDownloadServices {
  // Lays out every open document again. Empty: nothing is laid out.
  std::function<void()> relayoutAllDocs;
};
void SetSpellcheckDownloadServices(TSpellcheckDownloadServices services);

// The outcome of installing one module archive.
struct TModuleInstall {
  bool installed = false;
  // Files this install wrote (removed again when it failed).
  std::vector<std::u16string> added;
  // Members skipped because the folder holds a file of that name already.
  std::vector<std::u16string> kept;
  // Why nothing was installed, for the report; empty when it was.
  std::string failure;
};
// Extracts the archive's members into `folder` (with a trailing "/").
// Members must be plain file names: an archive holding a path ("a/b",
// "../x", an absolute or empty name) installs nothing. Files present in the
// folder are never overwritten. When any extraction fails, every file this
// install wrote is removed again.
TModuleInstall InstallSpellcheckModule(const std::u16string& archive, const std::u16string& folder);

// Offers the missing languages in turn (asking first unless `automatic`),
// downloads the first one accepted and installs it into the spellcheck
// folder. True when a module was installed: the manager then holds the new
// spellcheckers beside the ones it had (their Change All and Ignore All
// words kept), so a caller looks its spellchecker up again.
bool DownloadSpellchecker(bool automatic);

// The user asked for the language's module: it leaves the missing
// languages (it is offered no more) and is downloaded and installed without
// a question. True when it was installed.
bool DownloadSpellcheckerNow(std::int32_t language);
// A missing language whose module could be downloaded was not offered yet.
bool SpellcheckerOfferWaiting();
// Takes every language not offered yet off the offer list; those whose
// module can be downloaded are returned, to be offered another way.
std::vector<std::int32_t> TakeSpellcheckerOffers();

// Offers the proofing module of one language (the thesaurus asks when its
// file is missing): the language goes to the end of the missing ones and
// the download offer runs.
void OfferSpellcheckerDownload(std::int32_t language);

}  // namespace qm
