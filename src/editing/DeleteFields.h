// Taking fields out of the text while their results stay as plain text.
#pragma once

#include <vector>

namespace qm {

class TDoc;
class TField;

// Removes each field of the list, the last first, leaving the text it
// showed. Runs inside the operation its command opened.
void DeleteFields(TDoc& document, const std::vector<TField*>& fields);

// Command 42: the fields = data (std::vector<TField*>*).
void InstallDeleteFieldsWorker();

}  // namespace qm
