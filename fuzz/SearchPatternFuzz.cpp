// Compiles a random find and replacement pattern and searches a small text
// with them both ways: no crash, no hang (the step budget ends runaway
// backtracking), every found range inside the text and moving on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Unicode.h"
#include "language/SearchMatcher.h"
#include "language/SearchPattern.h"

namespace {

// Splits the text at line feeds into paragraphs held in memory, each closed by a paragraph mark,
// so "a b ab\nba" becomes two paragraphs of 7 and 3 code units.
class TFuzzText final : public qm::ISearchText {
 public:
  explicit TFuzzText(std::u16string_view text) {
    std::u16string par;
    for (const char16_t c : text) {
      if (c == u'\n') {
        pars_.push_back(par + char16_t(qm::kCodeParMark));
        par.clear();
      } else {
        par.push_back(c);
      }
    }
    // Runs even for empty text, so there is at least one paragraph and ParCount() - 1 is a valid
    // index for the backward start.
    pars_.push_back(par + char16_t(qm::kCodeParMark));
  }
  std::int32_t ParCount() const override { return static_cast<std::int32_t>(pars_.size()); }
  std::u16string_view Text(std::int32_t paragraph) override {
    return pars_[static_cast<std::size_t>(paragraph)];
  }
  // Depends on distance alone: paragraphs 0 to 2 continue, 0 to 3 do not, so a text of four or
  // more paragraphs can meet both answers.
  bool Continues(std::int32_t from, std::int32_t to) override { return to - from < 3; }
  bool IsTablePar(std::int32_t paragraph) override { return paragraph == 2; }

 private:
  std::vector<std::u16string> pars_;
};

}  // namespace

// Input: one byte of options, then the find pattern, the replacement and the
// text, separated by 0x01 bytes (UTF-8).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 2048) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  // Splits at most twice, so further 0x01 bytes stay in the text. Without any separator the whole
  // rest is the find pattern, and the replacement and the text both get the default below.
  while (parts.size() < 2) {
    const std::size_t at = rest.find('\x01', from);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(rest.substr(from));
  while (parts.size() < 3) parts.push_back("a b ab\nba");
  const std::u16string text = qm::Utf8ToUtf16(parts[2]).substr(0, 256);

  qm::TSearchOptions options;
  // The options are single bits: 0x0A, for example, asks for whole words and wildcards. Bit 16
  // goes only to the pattern compiler.
  options.exact = (flags & 1) != 0;
  options.wholeWords = (flags & 2) != 0;
  options.wildcards = (flags & 8) != 0;
  qm::TFindPattern pattern;
  if (!qm::CompileFindPattern(qm::Utf8ToUtf16(parts[0]),
                              {options.wildcards, options.wholeWords, (flags & 16) != 0},
                              pattern)) {
    return 0;
  }
  qm::TToken replacement;
  std::string error;
  // A refused replacement does not end the run, since the searches below use only the find
  // pattern.
  static_cast<void>(qm::CompileReplacePattern(qm::Utf8ToUtf16(parts[1]), options.wildcards, pattern,
                                              replacement, error));
  TFuzzText subject(text);
  for (const bool backward : {false, true}) {
    options.backward = backward;
    qm::TPatternMatcher matcher(pattern, subject, options);
    qm::TFindRequest request;
    request.backward = backward;
    if (backward) {
      request.start = qm::MakePos(subject.ParCount() - 1, 0);
    }
    for (int found = 0; found < 64; ++found) {
      const qm::TFindResult result = matcher.FindFrom(request);
      if (!result.found) break;
      const qm::TDocRange& r = result.range;
      // The end is exclusive, so it may equal the paragraph's size. Empty ranges trap too:
      // resuming at the end of one would make no progress.
      if (r.start.paragraph < 0 || r.end.paragraph >= subject.ParCount() ||
          qm::ComparePos(r.start, r.end) >= 0 ||
          r.end.offset > static_cast<std::int32_t>(subject.Text(r.end.paragraph).size())) {
        __builtin_trap();
      }
      if (backward) {
        // A match at offset 5 sets the limit to 5 and the next start to 4; at offset 0 there is no
        // earlier offset, so the backward pass ends there.
        if (r.start.offset == 0) break;
        request.limit = r.start;
        request.start = qm::MakePos(r.start.paragraph, r.start.offset - 1);
      } else {
        request.start = r.end;
      }
    }
  }
  return 0;
}
