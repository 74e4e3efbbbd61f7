// The handler of the Word reader's text events in this build: fields keep
// their results, their codes are skipped; cell, row and section marks end
// paragraphs; the main text is read alone, and pictures, notes, bookmarks,
// headers and footers are left out.
#include "formats/DocTextEvents.h"

#include <vector>

#include "core/AttrAccess.h"
#include "core/CharClasses.h"
#include "document/ContentStream.h"
#include "document/Paragraph.h"
#include "formats/DocReaderImpl.h"
#include "platform/base/Limits.h"

namespace qm::doc {
namespace {

constexpr char16_t kPicture = 1;
constexpr char16_t kNoteMark = 2;
constexpr char16_t kDrawnObject = 8;
constexpr char16_t kFieldBegin = 19;
constexpr char16_t kFieldSeparator = 20;
constexpr char16_t kFieldEnd = 21;

class TPlainTextEvents final : public IDocTextEvents {
 public:
  explicit TPlainTextEvents(TDocReader& reader) : reader_(reader) {}

  void ReadTables() override {}
  bool ReadsStory(int story) const override { return story == kDocMain; }
  void BeginStory(int) override { inCode_.clear(); }
  void EndStory(int) override {}
  std::int32_t SkippedAtStoryStart(int) const override { return 0; }
  void ProcessEvents(std::int32_t) override {}
  void EndRun(int) override {}

  void HandleSpecialChar(char16_t character) override {
    switch (character) {
      case kFieldBegin:
        // Fields nested deeper than the reader keeps are read as text.
        if (inCode_.size() < static_cast<std::size_t>(limits::kMaxDocFieldDepth))
          inCode_.push_back(true);
        return;
      case kFieldSeparator:
        if (!inCode_.empty()) inCode_.back() = false;
        return;
      case kFieldEnd:
        if (!inCode_.empty()) inCode_.pop_back();
        return;
      case kPicture:
      case kNoteMark:
      case kDrawnObject:
        return;
      default:
        break;
    }
    // A symbol shows its own character; other special characters stand for
    // the model's special characters where it has them.
    const std::int32_t symbol = reader_.RunChars()[kCharSymbol];
    if (symbol != 0 && symbol != kUndefined) {
      const auto code = static_cast<char16_t>(static_cast<std::uint32_t>(symbol) >> 16);
      if (code >= 32) reader_.AppendChar(code);
      return;
    }
    if (const int kind = SpecialCharKind(character); kind != 0 && reader_.IsWord97())
      reader_.AppendSpecial(kind);
  }

  bool InFieldCode() const override { return !inCode_.empty() && inCode_.back(); }
  void AddToFieldCode(char16_t) override {}
  bool InTableOfContentsResult() const override { return false; }

  void CellMark(bool) override {
    SetAttr(reader_.Context().currentPar->format, kParTableLevel, 0);
    reader_.EndParagraph(true);
    reader_.RefreshAfterParagraph();
  }

  void SectionMark(std::size_t) override {
    reader_.EndParagraph(true);
    reader_.RefreshAfterParagraph();
  }

  bool TakeDropCap() override { return false; }
  void ApplyOtherSprm(const TSprmItem&, TParRecord&) override {}
  void Finish() override {}

 private:
  TDocReader& reader_;
  // One entry per open field: true while its code is read.
  std::vector<bool> inCode_;
};

}  // namespace

std::unique_ptr<IDocTextEvents> MakeDocTextEvents(TDocReader& reader) {
  return std::make_unique<TPlainTextEvents>(reader);
}

}  // namespace qm::doc
