// The section descriptors of a Word binary document and the properties
// their SEPX give each section.
#include <algorithm>

#include "formats/word/WordReaderImpl.h"
#include "formats/word/WordReaderParts.h"

namespace qm::doc {
namespace {

constexpr std::size_t kSedSize = 12;
constexpr std::size_t kSepxOffsetAt = 2;
constexpr std::uint32_t kNoSepx = 0xFFFFFFFFu;

}  // namespace

TWordSectionReader::TWordSectionReader(TWordReader& reader) : reader_(reader) {
  read_.fill({SIZE_MAX, {}});
}

void TWordSectionReader::ReadTable() {
  table_ = reader_.ReadTable(TFibField::kPlcfsed);
  plc_ = TPlc(table_, kSedSize);
  read_.fill({SIZE_MAX, {}});
  // The first descriptor ending above a CP is the first whose running
  // maximum does: a sorted list to search, whatever order the file has.
  runningMax_.clear();
  std::int32_t highest = INT32_MIN;
  for (std::size_t i = 1; i <= plc_.Count(); ++i) {
    highest = std::max(highest, plc_.Cp(i));
    runningMax_.push_back(highest);
  }
}

TWordSectionProps TWordSectionReader::PropsOfDescriptor(std::size_t index) {
  for (const auto& [readIndex, readProps] : read_) {
    if (readIndex == index) return readProps;
  }
  TWordSectionProps props = DefaultSectionProps();
  const std::uint32_t at = ReadU32(plc_.Data(index), kSepxOffsetAt);
  if (at != kNoSepx) {
    platform::ICompoundStream& main = reader_.MainStream();
    const std::vector<std::uint8_t> size = reader_.ReadStreamBlock(main, at, 2, "a SEPX");
    const std::vector<std::uint8_t> sprms =
        reader_.ReadStreamBlock(main, std::uint64_t{at} + 2, ReadU16(size, 0), "a SEPX");
    props = ReadSepx(sprms, reader_.IsWord97());
    FillUndefinedFromDefaults(props);
  }
  // A section break asks for its own section and the next one.
  read_[1] = std::move(read_[0]);
  read_[0] = {index, props};
  return props;
}

TWordSectionProps TWordSectionReader::PropsAt(std::int32_t cp) {
  TWordSectionProps props = DefaultSectionProps();
  const std::size_t count = plc_.Count();
  if (count > 0) {
    if (cp < 0) {
      props = PropsOfDescriptor(count - 1);
    } else {
      const auto found = std::upper_bound(runningMax_.begin(), runningMax_.end(), cp);
      if (found != runningMax_.end())
        props = PropsOfDescriptor(static_cast<std::size_t>(found - runningMax_.begin()));
    }
  }
  TSprmWalker walker(reader_.PieceModifier(), reader_.IsWord97());
  for (TSprmItem sprm; walker.Next(sprm);) ApplySectSprm(sprm, reader_.IsWord97(), props);
  return props;
}

}  // namespace qm::doc
