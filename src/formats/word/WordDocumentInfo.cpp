// The document information of a Word binary document: the strings of
// SttbfAssoc, then, for Word 97 files, the summary property sets over them.
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/NumberFormats.h"
#include "formats/word/WordReaderImpl.h"
#include "formats/word/WordReaderParts.h"

namespace qm::doc {
namespace {

// The code pages whose property sets are read.
bool ReadsPropertySetsIn(std::uint16_t codePage) {
  // Code pages 1250 to 1257 are the Windows single-byte ones and 65001 is UTF-8. A set in another,
  // such as 932, is passed over whole.
  return (codePage >= 1250 && codePage <= 1257) || codePage == 65001;
}

void ReadAssociatedStrings(TWordReader& reader, TDocProps& props) {
  const std::vector<std::uint8_t> table = reader.ReadTable(TFibField::kSttbfAssoc);
  if (table.empty()) return;
  // Strings 2 to 7: title, subject, keywords, comments, author, last author.
  std::u16string* const targets[] = {&props.Title,    &props.Subject, &props.Keywords,
                                     &props.Comments, &props.Author,  &props.LastAuthor};
  // The loop indexes targets by i - 2 with no check of its own, so the count passed here must stay
  // 2 plus the size of targets: with six targets it is 8, and string 7 lands in the last one.
  const std::vector<std::u16string> strings =
      ParseSttb(table, reader.IsWord97(), reader.AnsiCodePage(), 2 + std::size(targets));
  for (std::size_t i = 2; i < strings.size(); ++i) {
    // An empty string leaves the property as it was.
    if (!strings[i].empty()) *targets[i - 2] = strings[i];
  }
}

void ReadPropertySet(platform::ICompoundStorage& storage, platform::TPropertySetKind kind,
                     TDocProps& props) {
  const std::optional<platform::TPropertySet> set = storage.ReadPropertySet(kind);
  if (!set || !ReadsPropertySetsIn(set->codePage)) return;
  // An id the set lacks leaves the target alone, so the associated string survives; an id that is
  // present replaces it, even with an empty text.
  auto text = [&](std::uint32_t id, std::u16string& target) {
    if (const auto found = set->texts.find(id); found != set->texts.end())
      target = Utf8ToUtf16(found->second);
  };
  auto number = [&](std::uint32_t id, std::int32_t& target) {
    if (const auto found = set->numbers.find(id); found != set->numbers.end())
      target = found->second;
  };
  // The same ids mean different things in the two sets: 2 is the category here and the title
  // below, so this branch must return before the summary ids are read.
  if (kind == platform::TPropertySetKind::kDocumentSummary) {
    text(2, props.Category);
    text(14, props.Manager);
    text(15, props.Company);
    return;
  }
  text(2, props.Title);
  text(3, props.Subject);
  text(4, props.Author);
  text(5, props.Keywords);
  text(6, props.Comments);
  text(8, props.LastAuthor);
  // The revision is a number kept as text; one that does not parse leaves Revision unchanged.
  if (const auto found = set->texts.find(9); found != set->texts.end()) {
    if (const std::optional<std::int32_t> revision = ReadDecimalInt32(Utf8ToUtf16(found->second)))
      props.Revision = *revision;
  }
  number(14, props.Pages);
  number(15, props.Words);
  number(16, props.Chars);
}

}  // namespace

void ReadDocumentInfo(TWordReader& reader) {
  TDocProps& props = reader.Document().Props;
  ReadAssociatedStrings(reader, props);
  if (!reader.IsWord97()) return;
  ReadPropertySet(reader.Storage(), platform::TPropertySetKind::kSummary, props);
  ReadPropertySet(reader.Storage(), platform::TPropertySetKind::kDocumentSummary, props);
}

}  // namespace qm::doc
