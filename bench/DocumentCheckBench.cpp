// Background marking of a generated English document (72,000 words, every
// twentieth a common misspelling) with Hunspell's US English dictionary: the
// whole scan and its longest step, beside the hunspell program listing the
// misspelt words of the same text in the same run. The same for the long RTF
// document of the shared benchmark documents as the spelling timer scans it,
// beside the hunspell program on LibreOffice's text of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "language/DocumentCheck.h"
#include "language/DocumentCheckText.h"
#include "language/DocumentSpelling.h"
#include "language/LanguageCheck.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellcheckManager.h"
#include "platform/base/Process.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWords = 72000;

// A manager whose one spellchecker hands US English to Hunspell, its
// dictionary read before the timing, as a running program has it.
void InstallEnglishManager(const fs::path& folder) {
  const fs::path spelling = folder / "spelling";
  fs::create_directories(spelling);
  testing::WriteFileBytes(spelling / "Hunspell.asc",
                          SpellcheckerSettingsText(1033, true, {u"en_US.dic"}));
  auto manager = std::make_unique<TSpellcheckManager>(Utf8ToUtf16(spelling.string()) + u"/");
  manager->LoadSpellcheckers();
  SetSpellcheckManager(std::move(manager));
  GetSpellcheckManager().FindSpellchecker(1033, true, false);
}

// The document, its text file and a manager whose one spellchecker hands
// US English to Hunspell, made once.
struct TCheckWorld {
  testing::TTempFolder folder{"qm-check-bench-"};
  std::unique_ptr<TDoc> document;
  fs::path text;
  std::uint16_t options = kDefaultSpellOptions;

  TCheckWorld() {
    const auto paragraphs = testing::GeneratedCheckParagraphs(kWords);
    if (paragraphs.empty() || !fs::exists("/usr/share/hunspell/en_US.dic")) return;
    TSpellServices services;
    services.systemDictionaryFolder = [] { return std::u16string(u"/usr/share/hunspell/"); };
    services.openDocuments = [this] { return std::vector<TDoc*>{document.get()}; };
    services.activeDocument = [this] { return document.get(); };
    services.spellingOptions = [this] { return options; };
    SetSpellServices(std::move(services));
    InstallDocumentSpelling();
    InstallEnglishManager(folder.Path());
    document = std::make_unique<TDoc>(false);
    text = folder / "text.txt";
    testing::WriteCheckDocument(*document, paragraphs, text);
  }
};

TCheckWorld& World() {
  static TCheckWorld world;
  return world;
}

void BM_DocumentCheckMarking(benchmark::State& state) {
  TCheckWorld& world = World();
  if (!world.document) {
    state.SkipWithError("needs wamerican, codespell and hunspell-en-us");
    return;
  }
  TDoc& document = *world.document;
  double longestMs = 0;
  std::size_t steps = 0;
  std::size_t marks = 0;
  for (auto _ : state) {
    // Every mark and cached word goes stale, as after an options change.
    GetSpellcheckManager().InvalidateMarks();
    RestartSpellingScan(document);
    steps = 0;
    while (DocSpelling(document).state == kScanning) {
      const auto start = std::chrono::steady_clock::now();
      RunSpellScanStep(document);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      longestMs = std::max(longestMs, took.count());
      ++steps;
    }
  }
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    TMisspellingList list;
    document.Par(p).GetMisspellings(list);
    marks += static_cast<std::size_t>(list.count);
  }
  state.counters["longest_step_ms"] = longestMs;
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["marks"] = static_cast<double>(marks);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kWords));
  state.SetLabel("beside BM_DocumentCheckHunspellProgram");
}
BENCHMARK(BM_DocumentCheckMarking)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the hunspell program lists the misspelt words of the same text.
void BM_DocumentCheckHunspellProgram(benchmark::State& state) {
  TCheckWorld& world = World();
  if (!world.document || std::system("command -v hunspell >/dev/null 2>&1") != 0) {
    state.SkipWithError("needs hunspell, hunspell-en-us, wamerican and codespell");
    return;
  }
  const std::string command = "LC_ALL=C.UTF-8 hunspell -d /usr/share/hunspell/en_US -l < '" +
                              world.text.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("hunspell failed");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kWords));
}
BENCHMARK(BM_DocumentCheckHunspellProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

// The long RTF document scanned as the spelling timer does: one timer step
// after another until the scan ends (total and longest step). It runs last:
// it puts its own document and manager in place of the generated one's.
void BM_SpellTimerScanOfLongRtf(benchmark::State& state) {
  static testing::TTempFolder folder{"qm-scan-bench-"};
  TDoc* document = bench::LongRtfEditingDocument();
  if (!document || !fs::exists("/usr/share/hunspell/en_US.dic")) {
    state.SkipWithError("needs long.rtf (QUILMERE_SHARED_DIR) and hunspell-en-us");
    return;
  }
  TSpellServices services;
  services.systemDictionaryFolder = [] { return std::u16string(u"/usr/share/hunspell/"); };
  services.openDocuments = [document] { return std::vector<TDoc*>{document}; };
  services.activeDocument = [document] { return document; };
  services.spellingOptions = [] { return kDefaultSpellOptions; };
  SetSpellServices(std::move(services));
  InstallDocumentSpelling();
  InstallEnglishManager(folder.Path());
  std::uint64_t now = 0;
  const TSpellTimerClock clock{[] { return std::uint64_t{0}; }, [] {}, [&now] { return now; },
                               [] { return platform::AllocatedHeapBytes(); }};
  double longestMs = 0;
  std::size_t steps = 0;
  for (auto _ : state) {
    GetSpellcheckManager().InvalidateMarks();
    RestartSpellingScan(*document);
    steps = 0;
    while (DocSpelling(*document).state == kScanning) {
      const auto start = std::chrono::steady_clock::now();
      RunSpellTimerStep(*document, clock);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      longestMs = std::max(longestMs, took.count());
      now += 10;
      ++steps;
    }
  }
  std::size_t marks = 0;
  for (std::int32_t p = 0; p < document->ParCount(); ++p) {
    TMisspellingList list;
    document->Par(p).GetMisspellings(list);
    marks += static_cast<std::size_t>(list.count);
  }
  state.counters["longest_step_ms"] = longestMs;
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["marks"] = static_cast<double>(marks);
  // The peer: LibreOffice's text of the same file, listed by hunspell.
  const fs::path text = folder / "long.txt";
  if (!fs::exists(text))
    bench::LibreOfficeConversionSeconds(bench::LongRtfPath(), "txt", folder.Path());
  if (fs::exists(text) && std::system("command -v hunspell >/dev/null 2>&1") == 0) {
    const std::string command = "LC_ALL=C.UTF-8 hunspell -d /usr/share/hunspell/en_US -l < '" +
                                text.string() + "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (status == 0) state.counters["hunspell_program_ms"] = took.count();
  }
  state.SetLabel("hunspell_program_ms: hunspell -l on LibreOffice's text of it");
}
BENCHMARK(BM_SpellTimerScanOfLongRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qm
