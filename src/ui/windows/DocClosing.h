// Closing a document window: whether the document's changes need the save
// question (a change that cannot be lost does not), and the question with
// its three answers.
#pragma once

#include "core/OptionalService.h"

namespace qm {

class TDoc;

// The document holds changes that closing would lose: it is modified, not
// the Daderu Vavi document, and not changed only by entering header and
// footer editing or by a lock or fast-navigation step since its last save.
bool CloseNeedsQuestion(const TDoc& document);

// Whether the window of the document may close: asks "Document "…" has been
// modified. Save changes?" when the changes need it. Yes saves (`save`
// answers whether it worked; a failed or cancelled save keeps the window),
// No closes without saving, Cancel keeps the window. Refused while the
// toolbars are being customised.
bool DocCloseQuery(TDoc& document, const TOptionalService<bool(TDoc&)>& save);

}  // namespace qm
