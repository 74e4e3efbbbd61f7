// Refreshing the places that range objects keep of their marks.
#include "document/FieldPlaces.h"

#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"

namespace qm {

void RefreshObjectPlaces(TDoc& document) {
  if (!document.Flag(kFlagFieldListDirty)) return;
  document.SetFlag(kFlagFieldListDirty, false);
  if (document.Fields.empty()) return;
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    const TPar& paragraph = document.Par(p);
    const bool resolved = (paragraph.flags & kParFormatsResolved) != 0;
    if (resolved && !(paragraph.flags & kParHasFieldMarks)) continue;
    std::int32_t index = 0;
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter()) {
        ++index;
      } else if (IsFieldMarkCode(item.code)) {
        if (TField* field = ObjectFromRef<TField>(item.value)) {
          (item.code == kTagFieldStart ? field->start : field->end) = MakePos(p, index);
        }
      }
    }
  }
}

}  // namespace qm
