// The "Same as Previous" switch of the edited header or footer.
#include "editing/SameAsPrevious.h"

#include <algorithm>
#include <string>

#include "core/Errors.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/InsertDelete.h"
#include "editing/SectionWorkers.h"

namespace qm {
namespace {

// Where the edited header or footer comes from for the section of its page.
struct TEditedSlot {
  TSection* section = nullptr;  // of the page being edited
  int index = 0;                // of that section in the document
  int slot = 0;
  TSection* holder = nullptr;  // the section, at or before it, that holds it
};

bool FindEditedSlot(TDoc& document, TEditedSlot& out) {
  const TField* edited = document.EditedHeaderFooter;
  if (!edited) return false;
  out.section = DispatcherServices().sectionOfEditedHeader.Call(document).value_or(nullptr);
  if (!out.section) return false;
  const auto& sections = document.Sections;
  const auto at = std::find_if(sections.begin(), sections.end(),
                               [&](const auto& s) { return s.get() == out.section; });
  if (at == sections.end()) return false;
  out.index = static_cast<int>(at - sections.begin());
  for (int i = out.index; i >= 0; --i) {
    for (int slot = 0; slot < kHeaderFooterSlots; ++slot) {
      if (sections[static_cast<std::size_t>(i)]->HeaderFooter(slot) != edited) continue;
      out.slot = slot;
      out.holder = sections[static_cast<std::size_t>(i)].get();
      return true;
    }
  }
  return false;
}

TDocRange ContentRange(const TDoc& document, const TField& object) {
  const std::int32_t last = object.end.paragraph;
  TDocRange range;
  MakeRange(range, object.start.paragraph, 0, last, std::max(0, document.Par(last).length - 1));
  return range;
}

// The section's own copy of the header or footer it showed from a previous section.
TField* CopyToOwnHeader(TDoc& document, const TEditedSlot& place) {
  return CopyHeaderFooterInto(document, *place.section, place.slot, *document.EditedHeaderFooter);
}

// The section's own header or footer goes; the nearest previous section's
// in that slot shows instead.
TField* LinkToPrevious(TDoc& document, const TEditedSlot& place) {
  RemoveHeaderFooter(document, *place.section, place.slot);
  for (int i = place.index - 1; i >= 0; --i) {
    TField* previous = document.Sections[static_cast<std::size_t>(i)]->HeaderFooter(place.slot);
    if (previous) return previous;
  }
  return nullptr;
}

}  // namespace

TField* CopyHeaderFooterInto(TDoc& document, TSection& section, int slot, const TField& source) {
  RefreshObjectPlaces(document);
  const std::string rtf = WriteRangeToMemory(document, ContentRange(document, source), 0);
  TField* copy = NewHeaderFooterObject(document, slot);
  TDoc scratch(false);
  std::int32_t parCount = 0;
  if (LoadScratchDocument(scratch, document, rtf, false, parCount)) {
    RefreshObjectPlaces(document);
    TInsDelContent content = InsertDocument(document, scratch, parCount);
    if (!content.Empty() || content.HeldCount() > 0) {
      InsertContent(document, std::move(content), MakePos(copy->start.paragraph, 0), 0);
    }
  }
  auto headers = section.headersFooters;
  headers[static_cast<std::size_t>(slot)] = copy;
  ChangeSectHeaders(document, section, headers);
  return copy;
}

void RemoveHeaderFooter(TDoc& document, TSection& section, int slot) {
  TField* own = section.HeaderFooter(slot);
  if (!own) return;
  const std::int32_t first = own->start.paragraph;
  const std::int32_t last = own->end.paragraph;
  auto headers = section.headersFooters;
  headers[static_cast<std::size_t>(slot)] = nullptr;
  ChangeSectHeaders(document, section, headers);
  DeleteRange(document, nullptr, MakePos(first, 0), MakePos(last, document.Par(last).length), 0);
}

namespace {

std::uint32_t SameAsPreviousWorker(TDoc& document, const TCommandArgs&) {
  SetSameAsPrevious(document);
  return 0;
}

}  // namespace

bool EditedHeaderIsSameAsPrevious(TDoc& document) {
  TEditedSlot place;
  return FindEditedSlot(document, place) && place.holder != place.section;
}

void SetSameAsPrevious(TDoc& document) {
  TEditedSlot place;
  if (!FindEditedSlot(document, place)) return;
  const bool fromPrevious = place.holder != place.section;
  if (!fromPrevious && place.index == 0) return;  // nothing before it to link to
  TField* now = fromPrevious ? CopyToOwnHeader(document, place) : LinkToPrevious(document, place);
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
  document.EditedHeaderFooter = now;
  if (now) document.PostActions().Caret = MakePos(now->start.paragraph, 0);
  ClearFragment(document.PostActions().Selection);
}

void InstallSameAsPreviousWorker() { SetCommandWorker(dcSameAsPrevious, SameAsPreviousWorker); }

}  // namespace qm
