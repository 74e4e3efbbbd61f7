// The section lookups of a document that follow the joins of continuous
// breaks and the pages: the section whose page setup governs a paragraph,
// the section of a page, ranges widened to whole sections and the section
// format of the selection.
#include <algorithm>

#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"

namespace qm {

TSection& TDoc::PageSetupSectionOf(std::int32_t paragraph) {
  TSection* section = &SectionOfPar(paragraph);
  while (section->firstPar > 0) {
    TSection& before = SectionOfPar(section->firstPar - 1);
    if (&before == section || before.format.breakType != kBreakContinuous) break;
    section = &before;
  }
  return *section;
}

TSection& TDoc::SectionOfPage(std::int32_t page) {
  const std::int32_t count = LayoutState ? LayoutState->PageCount() : 0;
  if (count <= 0) return *Sections.front();
  TSection* section = LayoutState->PageSection(std::clamp(page, 0, count - 1));
  return section ? *section : *Sections.front();
}

TDocRange TDoc::ExtendRangeToSections(const TDocRange& range) {
  TDocRange out = range;
  out.start.paragraph = PageSetupSectionOf(range.start.paragraph).firstPar;
  const TSection* section = &SectionOfPar(range.end.paragraph);
  const std::int32_t lastMain = StoryEnd(kStoryMain);
  while (section->lastPar < lastMain && section->format.breakType == kBreakContinuous) {
    section = &SectionOfPar(section->lastPar + 1);
  }
  out.end.paragraph = section->lastPar;
  return out;
}

TSectFormat TDoc::GetSectionFormat() {
  if (IsFragmentEmpty(&Selection)) {
    return SectionOfPar(std::clamp(Caret.paragraph, 0, ParCount() - 1)).format;
  }
  TSectFormat merged;
  bool first = true;
  const auto take = [&](const TSection& section) {
    if (first) {
      merged = section.format;
      first = false;
    } else {
      MergeSectFormat(merged, section.format);
    }
  };
  UpdateSectionBounds();
  for (const TDocRange& range : Selection.Ranges()) {
    TSection& start = SectionOfPar(range.start.paragraph);
    take(start);
    if (StoryOfPar(range.start.paragraph) != kStoryMain) continue;
    const TSection& end = SectionOfPar(range.end.paragraph);
    auto at = std::find(SectionsByStart.begin(), SectionsByStart.end(), &start);
    if (at == SectionsByStart.end()) continue;
    while (*at != &end && ++at != SectionsByStart.end()) take(**at);
  }
  return merged;
}

}  // namespace qm
