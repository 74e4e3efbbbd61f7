// Paginating the generated document of about 400 pages with a "Page X of Y"
// footer, whose PAGE and NUMPAGES fields are evaluated for every page,
// beside the same document without a footer (pages per second each).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "PaginationLoop.h"
#include "core/FontManager.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/FieldUpdate.h"
#include "layout/Pagination.h"
#include "support/PlainDocument.h"

namespace qm {
namespace {

TField* Adopt(TDoc& document, std::unique_ptr<TField> field) {
  document.Fields.push_back(std::move(field));
  return document.Fields.back().get();
}

// "Page {PAGE} of {NUMPAGES}" as the default footer of the one section.
void AddPageXOfYFooter(TDoc& document) {
  TField* footer = Adopt(document, NewFieldOfKind(kFieldHeaderFooter));
  TField* page = Adopt(document, NewFieldOfType(kFieldTypePage));
  page->text = u"PAGE";
  TField* count = Adopt(document, NewFieldOfType(kFieldTypeNumPages));
  count->text = u"NUMPAGES";
  const std::int32_t at =
      document.StoryStart(kStoryHeadersFooters) + document.StoryLen[kStoryHeadersFooters];
  document.Pars.insert(document.Pars.begin() + at, document.NewPar());
  ++document.StoryLen[kStoryHeadersFooters];
  for (std::int32_t i = 0; i < document.ParCount(); ++i) {
    document.Pars[static_cast<std::size_t>(i)]->cachedIndex = i;
  }
  TPar& par = document.Par(at);
  par.AppendTag(kTagFieldStart, footer->Ref());
  par.AppendText(u"Page ");
  par.AppendTag(kTagFieldStart, page->Ref());
  par.AppendText(u"1");
  par.AppendTag(kTagFieldEnd, page->Ref());
  par.AppendText(u" of ");
  par.AppendTag(kTagFieldStart, count->Ref());
  par.AppendText(u"1");
  par.AppendTag(kTagFieldEnd, count->Ref());
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  par.AppendTag(kTagFieldEnd, footer->Ref());
  par.flags |= kParHasFieldMarks;
  document.Sections.back()->SetHeaderFooter(kDefaultFooter, footer);
  document.SetFlag(kFlagFieldListDirty, true);
}

void Paginate400Pages(benchmark::State& state, bool withFooter) {
  FontManager();
  InstallFieldUpdate();
  TDoc document;
  testing::FillPlainDocument(document);
  if (withFooter) AddPageXOfYFooter(document);
  bench::PaginateEveryIteration(state, document);
}

void BM_PaginateWithPageXOfYFooter(benchmark::State& state) { Paginate400Pages(state, true); }
BENCHMARK(BM_PaginateWithPageXOfYFooter)->Unit(benchmark::kMillisecond);

// The peer figure: the same document without a footer.
void BM_PaginateWithoutFooter(benchmark::State& state) { Paginate400Pages(state, false); }
BENCHMARK(BM_PaginateWithoutFooter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
