// Typing into the middle of a long shown document one typing command per
// character, with the real line breaker and the update after each
// operation, then undoing every character: the time per keystroke and per
// undo step. And typing prose into long.rtf's window with AutoCorrect as
// you type on beside off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "LongDocWindow.h"

#include "core/AttrAccess.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "language/AutocorrectOptions.h"
#include "language/AutocorrectRules.h"

namespace qm::typing_bench {
namespace {

// About 400 letter pages of 12-point serif text.
constexpr int kParagraphs = 3750;
// Typed text starts a new paragraph this often, as prose does.
constexpr int kCharsPerParagraph = 400;

constexpr std::u16string_view kWords[] = {
    u"the",   u"document", u"window",    u"types", u"every", u"character", u"into",
    u"a",     u"long",     u"paragraph", u"and",   u"lays",  u"it",        u"out",
    u"again", u"from",     u"the",       u"page",  u"it",    u"changed",   u"typography"};

// A window that shows nothing: with it the document keeps its history and
// the update after an operation lays out, scrolls and repaints.
class TBenchWindow final : public IDocWindow {
 public:
  std::int32_t DocAreaWidth() const override { return 1200; }
  std::int32_t DocAreaHeight() const override { return 900; }
  void Relayout() override {}
  void Invalidate(const TPixelRect&) override {}
  void UpdateScrollPages() override {}
  void UpdateCaret() override {}
  void HideCaret() override {}
  void RefreshRulers() override {}
  void BringToFront() override {}
};

class TBenchWindowFactory final : public IWindowFactory {
 public:
  std::unique_ptr<IDocWindow> CreateWindow(TDoc&) override {
    return std::make_unique<TBenchWindow>();
  }
};

void FillDocument(TDoc& document) {
  std::uint32_t seed = 4711;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const TFontRef serif = FindOrAddFont(u"Liberation Serif").ref;
  for (int p = 0; p < kParagraphs; ++p) {
    TPar& par = p == 0 ? document.Par(0) : document.AppendPar();
    par.AppendTag(kCharFont, serif);
    par.AppendTag(kCharSize, 24);
    const int words = 20 + static_cast<int>(next() % 100);
    for (int w = 0; w < words; ++w) {
      if (next() % 50 == 0) par.AppendTag(kCharBold, static_cast<std::int32_t>(next() % 2));
      par.AppendText(kWords[next() % std::size(kWords)]);
      par.AppendText(u" ");
    }
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    if (p % 4 == 0) SetAttr(par.format, kParAlignment, 3);
  }
}

void BM_TypeIntoLongDocumentThenUndo(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  FontManager();
  InstallEditingWorkers();
  std::unique_ptr<IWindowFactory> previousWindows =
      SetWindowFactory(std::make_unique<TBenchWindowFactory>());

  const int count = static_cast<int>(state.range(0));
  double typeSeconds = 0;
  double undoSeconds = 0;
  double pages = 0;
  for (auto _ : state) {
    TDoc document(true);
    FillDocument(document);
    Paginate(document, 0, 0x7FFFFFFF);
    pages += PageCount(document);
    SetCaret(document, MakePos(kParagraphs / 2, 10), kCaretCollapseSelection);

    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      const bool breakHere = i % kCharsPerParagraph == kCharsPerParagraph - 1;
      std::u16string typed(1, breakHere ? u'\r' : i % 7 == 6 ? u' ' : char16_t(u'a' + i % 26));
      PerformCommand(document, dcTypeText, &typed, 0);
    }
    const auto typed = Clock::now();
    for (int i = 0; i < count; ++i) document.Undo();
    const auto undone = Clock::now();

    typeSeconds += std::chrono::duration<double>(typed - start).count();
    undoSeconds += std::chrono::duration<double>(undone - typed).count();
    state.SetIterationTime(std::chrono::duration<double>(undone - start).count());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["keystroke_us"] = typeSeconds / runs / count * 1e6;
  state.counters["undo_us"] = undoSeconds / runs / count * 1e6;
  state.counters["pages"] = pages / runs;

  SetWindowFactory(std::move(previousWindows));
}
BENCHMARK(BM_TypeIntoLongDocumentThenUndo)
    ->Arg(10'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Prose with something for most rules: replacements, capitals, quotes,
// ordinals, fractions, an address.
constexpr std::u16string_view kProse =
    u"teh quick fox doesnt jump. it said \"hello\" on the 2nd day of THe month, "
    u"ate 1/2 of it and went to www.example.com (c) twice. ";

// The same keystrokes typed with AutoCorrect as you type off, then on; the
// keystroke times side by side and their ratio.
void BM_TypeIntoLongRtfAutocorrectOffAndOn(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  bench::TLongDocWindow opened;
  if (const std::string reason = opened.OpenAtPage(20); !reason.empty()) {
    state.SkipWithError(reason.c_str());
    return;
  }
  InstallAutocorrectWorkers();
  TDoc& document = opened.Document();
  std::uint16_t& flags = GetAutocorrectManager().Switches().flags;
  const std::uint16_t saved = flags;
  const int repeats = static_cast<int>(state.range(0));
  double seconds[2] = {};
  for (auto _ : state) {
    for (int on = 0; on < 2; ++on) {
      flags = static_cast<std::uint16_t>(on ? saved | kAcAsYouType : saved & ~kAcAsYouType);
      const auto start = Clock::now();
      for (int r = 0; r < repeats; ++r) {
        for (char16_t c : kProse) {
          std::u16string typed(1, c);
          PerformCommand(document, dcTypeText, &typed, 0);
          AutocorrectAfterTyped(document, c);
        }
      }
      seconds[on] += std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  flags = saved;
  const double keystrokes =
      static_cast<double>(state.iterations()) * repeats * static_cast<double>(kProse.size());
  state.counters["off_keystroke_us"] = seconds[0] / keystrokes * 1e6;
  state.counters["on_keystroke_us"] = seconds[1] / keystrokes * 1e6;
  state.counters["on_over_off"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
}
BENCHMARK(BM_TypeIntoLongRtfAutocorrectOffAndOn)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::typing_bench
