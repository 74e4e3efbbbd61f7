/*
 * Keeps a paragraph's content as one byte stream of two-byte text units and fixed-size tags
 * (attribute switches, field marks, objects), and answers questions about it by walking that
 * stream from the front. Appending clears the resolved flag; ResolveFormats then rewrites the
 * stream in reduced form and derives flags, substitute fonts and the back pointers of shapes.
 * Character indexes count text units and objects, so plain text and stream positions agree on
 * numbering. Plain text comes from buffers shared by all paragraphs: one for the current
 * paragraph, and a stack of levels for nested GetText calls.
 */
#include "document/Paragraph.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

#include "core/Errors.h"
#include "core/Formats.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/WordIndex.h"

namespace qm {
namespace {

// ---- Shared text buffers -------------------------------------------------------

struct TextBuffers {
  std::deque<std::u16string> levels;  // a deque: a level's text never moves while others are added
  // Also the index of the next level to hand out, so text handles must be released in reverse
  // order of being taken; otherwise a new call would overwrite the text of a live handle.
  int inUse = 0;
  // GetText and CharAt answer from currentText for this paragraph without checking it against the
  // content, so after an edit it must be set again or cleared.
  const TPar* currentPar = nullptr;
  std::u16string currentText;
  // Set while a TParTextReuse lives: the paragraph whose text currentText holds.
  // Its content's size and text length guard against another paragraph made
  // at the same address meanwhile.
  int reuseDepth = 0;
  const TPar* filledPar = nullptr;
  std::size_t filledBytes = 0;
  std::int32_t filledLength = 0;
};

// One set for the whole process and without a lock, so paragraph text is to be read from one
// thread.
TextBuffers& Buffers() {
  static TextBuffers buffers;
  return buffers;
}

// Writes one unit per text unit or object and nothing for switches and field marks, which makes an
// index into the result a character index.
void FillPlainText(const TPar& paragraph, std::u16string& out) {
  out.clear();
  // A negative length would become a huge size_t, hence the clamp before the cast.
  out.reserve(static_cast<std::size_t>(std::max(paragraph.length, 0)) + 1);
  TContentWalker walker(paragraph.content);
  TStreamItem item;
  while (walker.Next(item)) {
    if (item.IsCharacter()) out.push_back(PlainTextUnit(item));
  }
}

// Calls `visit(item, characterIndex)` for every character item in order;
// stops early when `visit` returns false.
template <class Visit>
void ForEachCharacter(const TByteBuffer& content, Visit visit) {
  TContentWalker walker(content);
  TStreamItem item;
  std::int32_t index = 0;
  while (walker.Next(item)) {
    if (!item.IsCharacter()) continue;
    // The index advances on character items alone, so it matches the positions in FillPlainText's
    // output.
    if (!visit(item, index++)) return;
  }
}

// ---- Formats resolution ----------------------------------------------------------

constexpr std::size_t kNoOffset = SIZE_MAX;
// ResolveFormats clears these and sets again what the content still justifies. It does not set
// kParWordIndexValid again, so resolving also invalidates the word index.
constexpr std::uint16_t kDerivedFlags =
    kParHasSymbolText | kParHasPageOrColumnBreak | kParWordIndexValid | kParHasActiveObjects |
    kParHasRaisedText | kParHasInlinePicture | kParHasAnchoredShapes | kParHasHorizontalLine |
    kParHasFieldMarks | kParStartsWithDropCap;

// Until a paragraph switches another slot away from its default, only these
// are compared; most paragraphs never use more.
bool IsInitiallyTracked(int slot) {
  return slot == kCharFont || slot == kCharSize || slot == kCharBold || slot == kCharLanguage;
}

// Every offset behind the removed tag becomes too large by kFormatChangeSize; the caller has to
// correct those it holds.
void EraseTag(TByteBuffer& content, std::size_t offset) {
  const auto at = content.begin() + static_cast<std::ptrdiff_t>(offset);
  content.erase(at, at + kFormatChangeSize);
}

bool IsNoteKind(int kind) {
  return kind == kFieldNoteText || kind == kFieldNoteReference || kind == kFieldNoteMark;
}

bool IsIndexEntry(const TField& field) {
  return field.kind == kFieldField && field.fieldType == kFieldTypeXE;
}

// Whether a field mark F may move back over the field mark G before it, so
// that marks of one position come in a fixed order.
bool MarkMovesBefore(bool fIsStart, const TField& f, bool gIsStart, const TField& g) {
  // Of two starts, that of a note field goes first, so a bookmark starting at the same place
  // starts inside the note.
  if (fIsStart && gIsStart) return IsNoteKind(f.kind) && !IsNoteKind(g.kind);
  // A start passes an end in one case: note text moves ahead of the end of a bookmark or index
  // entry.
  if (fIsStart && !gIsStart) {
    return f.kind == kFieldNoteText && (g.kind == kFieldBookmark || IsIndexEntry(g));
  }
  // Mirror of the rule for starts: other fields end before the note field does, which keeps them
  // nested inside it.
  if (!fIsStart && !gIsStart && !IsNoteKind(f.kind) && IsNoteKind(g.kind)) return true;
  // The end of an index entry passes any mark except one of the same field, so it cannot get ahead
  // of its own start.
  if (!fIsStart && IsIndexEntry(f)) return g.kind != kFieldField || &g != &f;
  return false;
}

// Tags have one common size, so they trade places without moving any other byte or offset.
void SwapTags(TByteBuffer& content, std::size_t a, std::size_t b) {
  std::array<std::uint8_t, kFormatChangeSize> held;
  std::memcpy(held.data(), content.data() + a, kFormatChangeSize);
  std::memcpy(content.data() + a, content.data() + b, kFormatChangeSize);
  std::memcpy(content.data() + b, held.data(), kFormatChangeSize);
}

// Moves every field mark back over the attribute switches (and the field
// marks it must precede) that stand at the same position.
void OrderFieldMarks(TByteBuffer& content) {
  // An insertion sort over the collected items: switch, mark, text becomes mark, switch, text.
  // Offsets belong to the places, so after a swap of the bytes just code and value change hands
  // between the two entries.
  std::vector<TStreamItem> items;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) items.push_back(item);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].isTag || !IsFieldMarkCode(items[i].code)) continue;
    for (std::size_t k = i; k > 0; --k) {
      TStreamItem& before = items[k - 1];
      TStreamItem& mark = items[k];
      // Text and objects are character positions; a mark crossing one would change what its field
      // covers.
      if (!before.isTag || IsObjectCode(before.code)) break;
      if (IsFieldMarkCode(before.code)) {
        const TField* f = ObjectFromRef<TField>(mark.value);
        const TField* g = ObjectFromRef<TField>(before.value);
        // A mark whose reference yields no field has no known rank, so the order is left alone.
        if (!f || !g ||
            !MarkMovesBefore(mark.code == kTagFieldStart, *f, before.code == kTagFieldStart, *g)) {
          break;
        }
      }
      SwapTags(content, before.offset, mark.offset);
      std::swap(before.code, mark.code);
      std::swap(before.value, mark.value);
    }
  }
}

// The stream is read forwards, because the bytes of a tag cannot be told from text when starting
// at the end. The size comparison rejects content with a truncated item behind the last whole one,
// where cutting off one tag's length would hit the wrong bytes.
bool EndsWithAttrSwitch(const TByteBuffer& content) {
  TContentWalker walker(content);
  TStreamItem item, last;
  bool any = false;
  while (walker.Next(item)) last = item, any = true;
  return any && last.isTag && IsAttrCode(last.code) && last.End() == content.size();
}

}  // namespace

// ---- TParText --------------------------------------------------------------------

TParText::TParText(TParText&& other) noexcept
    : data_(other.data_), length_(other.length_), ownsLevel_(other.ownsLevel_) {
  // The moved-from handle must give up its level, or both destructors would lower the count.
  other.ownsLevel_ = false;
}

TParText::~TParText() {
  if (ownsLevel_) --Buffers().inUse;
}

// Makes later GetText and CharAt calls on this paragraph cheap. A refill overwrites currentText,
// so text handles taken from the previous current paragraph must be gone by then. Null merely
// detaches and leaves the buffer filled.
void SetCurrentPar(const TPar* paragraph) {
  TextBuffers& buffers = Buffers();
  buffers.currentPar = paragraph;
  if (!paragraph) return;
  if (buffers.reuseDepth > 0 && buffers.filledPar == paragraph &&
      buffers.filledBytes == paragraph->content.size() &&
      buffers.filledLength == paragraph->length) {
    return;
  }
  FillPlainText(*paragraph, buffers.currentText);
  // Outside a reuse scope nothing is remembered, so the next call fills the buffer again even for
  // the same paragraph.
  buffers.filledPar = buffers.reuseDepth > 0 ? paragraph : nullptr;
  buffers.filledBytes = paragraph->content.size();
  buffers.filledLength = paragraph->length;
}

TParTextReuse::TParTextReuse() { ++Buffers().reuseDepth; }

TParTextReuse::~TParTextReuse() {
  TextBuffers& buffers = Buffers();
  // Scopes nest; the outermost one ends the reuse.
  if (--buffers.reuseDepth == 0) buffers.filledPar = nullptr;
}

// Leaves filledPar alone, so within a reuse scope setting the same unchanged paragraph again skips
// the refill.
void ClearCurrentPar() { Buffers().currentPar = nullptr; }

int TextLevelsInUse() { return Buffers().inUse; }

// ---- TPar ------------------------------------------------------------------------

TPar::TPar(TDoc* owner) : document(owner) { SetDefaultParFormat(format); }

TPar::~TPar() { ReleaseLines(lines); }

void TPar::AppendTag(int code, std::int32_t value) {
  Check(code >= 0 && code <= kTagFieldEnd, "content tag code out of range");
  AddFormatChange(content, code, value);
  // Objects occupy a character position; attribute switches and field marks do not.
  if (IsObjectCode(code)) ++length;
  flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
}

void TPar::AppendText(std::u16string_view text) {
  // Two zero bytes open a tag: a zero unit would make the rest of the stream
  // read as tags.
  Check(text.find(char16_t{0}) == std::u16string_view::npos, "zero unit in paragraph text");
  AppendTextUnits(content, text);
  // Counts UTF-16 units, so a surrogate pair adds two.
  length += static_cast<std::int32_t>(text.size());
  flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
}

// The cached index is a hint, trusted when that slot really holds this paragraph. Otherwise a
// linear search decides, without updating the hint; -1 means the document does not hold the
// paragraph.
std::int32_t TPar::Index() const {
  const auto& pars = document->Pars;
  if (cachedIndex >= 0 && cachedIndex < document->ParCount() &&
      pars[static_cast<std::size_t>(cachedIndex)].get() == this) {
    return cachedIndex;
  }
  for (std::size_t i = 0; i < pars.size(); ++i) {
    if (pars[i].get() == this) return static_cast<std::int32_t>(i);
  }
  return -1;
}

const TStyle& TPar::GetStyle() const { return document->Styles[GetAttr(format, kParStyle)]; }

void TPar::ResolveNoteMissingFont(const TRegFont& font, std::size_t after) const {
  // A font switch that another font switch overrides before any character
  // never shows, so it does not count as a use of the missing font.
  TContentWalker walker(content, after);
  // Objects count as characters here, and reaching the end of the content without another font
  // switch counts as a use too.
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) break;
    if (item.code == kCharFont) return;
  }
  const_cast<TRegFont&>(font).NoteMissingIn(document->Serial);
}

// Copies the content into a reduced stream in which a switch remains only if it changes the format
// of the next character. It returns at once when nothing was appended since the last pass, so
// callers may call it freely.
void TPar::ResolveFormats() {
  if (flags & kParFormatsResolved) return;
  flags &= static_cast<std::uint16_t>(~kDerivedFlags);
  // NoteFieldMark fills this list again during the walk; without clearing, shapes would be listed
  // twice.
  anchoredShapes.clear();

  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  TFontFormat current = defaults;   // in effect after the switches read so far
  TFontFormat runStart = defaults;  // in effect at the last character position
  // Offsets in `out` of the one switch per slot written since the last
  // character. They all lie after that character, so dropping one moves only
  // the few tags of the current position: the pass stays linear however many
  // switches cancel out.
  std::array<std::size_t, kCharSlotCount> pending;
  pending.fill(kNoOffset);
  bool trackAllSlots = false;
  TByteBuffer out;
  out.reserve(content.size());

  std::int32_t charIndex = 0;
  std::vector<TFontRef> fonts;
  bool anySubstitute = false;
  // Once a character has used the pending switches they are final, and a later switch of the same
  // slot must not erase them.
  auto startRun = [&] {
    runStart = current;
    pending.fill(kNoOffset);
  };
  auto noteCharFont = [&](TFontRef font) {
    if (fonts.size() <= static_cast<std::size_t>(charIndex)) fonts.resize(charIndex + 1);
    fonts[static_cast<std::size_t>(charIndex)] = font;
  };
  auto copyItem = [&](const TStreamItem& item) {
    out.insert(out.end(), content.begin() + static_cast<std::ptrdiff_t>(item.offset),
               content.begin() + static_cast<std::ptrdiff_t>(item.End()));
  };

  TContentWalker walker(content);
  TStreamItem item;
  while (walker.Next(item)) {
    if (!item.isTag) {
      startRun();
      copyItem(item);
      char32_t code = item.unit;
      TStreamItem low;
      // The low surrogate is looked up with a second walker, so the main one moves on only if the
      // pair is complete. A tag between the halves leaves them separate.
      const bool pairs = code >= 0xD800 && code <= 0xDBFF &&
                         TContentWalker(content, walker.Offset()).Next(low) && !low.isTag &&
                         low.unit >= 0xDC00 && low.unit <= 0xDFFF;
      if (pairs) {
        // For D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low.unit - 0xDC00);
        walker.Next(low);
        copyItem(low);
      }
      TFontRef font = current[kCharFont];
      const TRegFont* runFont = RegFontByRef(font);
      // A lone low surrogate is not looked up and keeps the font of the run.
      if (runFont && !(code >= 0xDC00 && code <= 0xDFFF)) {
        char32_t probe = code;
        const TRegFont* found = FindFontForChar(probe, runFont);
        if (found && found != runFont) {
          font = found->ref;
          anySubstitute = true;
        }
      }
      noteCharFont(font);
      ++charIndex;
      if (pairs) {  // the low surrogate is a position of its own
        noteCharFont(font);
        ++charIndex;
      }
      continue;
    }

    const int code = item.code;
    if (IsAttrCode(code)) {
      const std::int32_t value = item.value;
      const bool tracked = trackAllSlots || IsInitiallyTracked(code);
      // While tracking is off, an untracked slot still has its default in current, so comparing
      // with the default gives the same answer. The first differing value turns tracking on for
      // the rest of the pass.
      if (!tracked) {
        if (value == defaults[code]) continue;
        trackAllSlots = true;
      } else if (value == current[code]) {
        continue;
      }
      if (code == kCharFont) {
        if (const TRegFont* font = RegFontByRef(value)) {
          if (font->symbol) flags |= kParHasSymbolText;
          if (!font->available && document) ResolveNoteMissingFont(*font, item.End());
        }
      }
      if (code == kCharVerticalOffset && value != 0) flags |= kParHasRaisedText;
      current[code] = value;
      // A second switch of one slot at one position replaces the first. With size 10 in effect, 12
      // then 14 leaves just the 14; 12 then 10 leaves neither, as the size is back to that of the
      // last character.
      if (pending[code] != kNoOffset) {
        const std::size_t earlier = pending[code];
        EraseTag(out, earlier);
        // Pending switches written after the erased one have moved down by one tag.
        for (std::size_t& offset : pending) {
          if (offset != kNoOffset && offset > earlier) offset -= kFormatChangeSize;
        }
        pending[code] = kNoOffset;
        if (current[code] == runStart[code]) continue;  // the two switches cancel
      }
      // Taken before copying, while the end of the output is still where this tag will start.
      pending[code] = out.size();
      copyItem(item);
      continue;
    }

    copyItem(item);
    if (IsObjectCode(code)) {
      if (code == kTagShape) {
        if (TShape* shape = ObjectFromRef<TShape>(item.value)) {
          flags |= shape->IsHorizontalLine() ? kParHasHorizontalLine : kParHasInlinePicture;
          // The shape's place is as of this pass; edits make it stale until the paragraph is
          // resolved again.
          shape->paragraph = this;
          shape->charIndex = charIndex;
        }
      }
      const bool isBreak = code == kTagSpecialChar &&
                           (item.value == kSpecialColumnBreak || item.value == kSpecialPageBreak);
      if (isBreak || code == kTagSectionBreak) flags |= kParHasPageOrColumnBreak;
      // An object ends the position just as text does, but it takes the current font without a
      // search for a substitute.
      startRun();
      noteCharFont(current[kCharFont]);
      ++charIndex;
    } else if (IsFieldMarkCode(code)) {
      flags |= kParHasFieldMarks;
      if (const TField* field = ObjectFromRef<TField>(item.value)) {
        // The index passed is that of the character after the mark.
        NoteFieldMark(*field, code == kTagFieldStart, charIndex);
      }
    }
  }
  // A truncated last item is kept as it was.
  out.insert(out.end(), content.begin() + static_cast<std::ptrdiff_t>(walker.Offset()),
             content.end());
  content = std::move(out);

  // Must come before the trimming: text, bold switch, field end becomes text, field end, bold
  // switch, and only then is the switch last and can be dropped.
  if (flags & kParHasFieldMarks) OrderFieldMarks(content);
  // Switches behind the last character format nothing. The size limit keeps a stream that consists
  // of a single tag, so a lone switch survives.
  while (content.size() >= 2 * kFormatChangeSize && EndsWithAttrSwitch(content)) {
    content.resize(content.size() - kFormatChangeSize);
  }

  widthCache.clear();
  widthCache.shrink_to_fit();
  // The list is stored only if some character needs a substitute; an empty charFonts means that
  // the fonts of the runs apply throughout.
  if (anySubstitute) {
    fonts.resize(static_cast<std::size_t>(charIndex));
    charFonts = std::move(fonts);
  } else {
    charFonts.clear();
    charFonts.shrink_to_fit();
  }
  flags |= kParFormatsResolved;
}

TParText TPar::GetText() const {
  TextBuffers& buffers = Buffers();
  // A level is taken even when the current paragraph's buffer serves the text, because the handle
  // gives one back in either case.
  const int level = buffers.inUse++;
  if (buffers.currentPar == this) {
    return TParText(buffers.currentText.c_str(),
                    static_cast<std::int32_t>(buffers.currentText.size()));
  }
  // Growing the deque leaves existing strings in place, so pointers held by outer handles stay
  // valid.
  if (static_cast<std::size_t>(level) >= buffers.levels.size()) buffers.levels.resize(level + 1);
  std::u16string& text = buffers.levels[static_cast<std::size_t>(level)];
  FillPlainText(*this, text);
  return TParText(text.c_str(), static_cast<std::int32_t>(text.size()));
}

char16_t TPar::CharAt(std::int32_t index) const {
  if (index < 0 || index >= length) return 0;
  const TextBuffers& buffers = Buffers();
  if (buffers.currentPar == this) {
    // The buffer can be older than the content, so its own size is checked besides length.
    return static_cast<std::size_t>(index) < buffers.currentText.size()
               ? buffers.currentText[static_cast<std::size_t>(index)]
               : 0;
  }
  // Walks from the start for each call; a loop over many indexes should make the paragraph current
  // first.
  char16_t unit = 0;
  ForEachCharacter(content, [&](const TStreamItem& item, std::int32_t i) {
    if (i < index) return true;
    unit = PlainTextUnit(item);
    return false;
  });
  return unit;
}

char16_t TPar::LastChar() const {
  char16_t unit = 0;
  ForEachCharacter(content, [&](const TStreamItem& item, std::int32_t) {
    unit = PlainTextUnit(item);
    return true;
  });
  return unit;
}

// Gives the offset of the character's own bytes, behind any switches and marks before it. An index
// outside the paragraph is clamped to the first or last character; without characters the result
// is the content size.
std::size_t TPar::CharStreamOffset(std::int32_t index) const {
  index = std::clamp(index, 0, std::max(length - 1, 0));
  std::size_t offset = content.size();
  ForEachCharacter(content, [&](const TStreamItem& item, std::int32_t i) {
    offset = item.offset;
    return i < index;
  });
  return offset;
}

// The end lies directly behind the character, so tags of the next position are not included.
std::size_t TPar::CharStreamEnd(std::int32_t index) const {
  const std::size_t offset = CharStreamOffset(index);
  return offset + (IsTagAt(content.data(), content.size(), offset) ? kFormatChangeSize : 2);
}

TSection* TPar::EndingSection() const {
  TSection* section = nullptr;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagSectionBreak) {
      section = ObjectFromRef<TSection>(item.value);
    } else if (!item.isTag || !IsFieldMarkCode(item.code)) {
      // Text, another object or an attribute switch after the section break means the paragraph
      // does not end with it; field marks may follow.
      section = nullptr;
    }
  }
  return section;
}

bool TPar::HasBreakChar(bool orSectionEnd) const {
  bool found = false;
  char16_t last = 0;
  ForEachCharacter(content, [&](const TStreamItem& item, std::int32_t) {
    last = PlainTextUnit(item);
    found = found || last == kSpecialColumnBreak || last == kSpecialPageBreak;
    return true;
  });
  // The section break counts only as the last character, unlike column and page breaks, which
  // count anywhere.
  return found || (orSectionEnd && last == kTextSectionBreak);
}

// True for index 0 and for an empty paragraph, as there is nothing before to object; an index
// beyond the end tests the whole paragraph.
bool TPar::OnlyBreaksBefore(std::int32_t index) const {
  bool onlyBreaks = true;
  ForEachCharacter(content, [&](const TStreamItem& item, std::int32_t i) {
    if (i >= index) return false;
    const char16_t unit = PlainTextUnit(item);
    onlyBreaks = unit == kSpecialColumnBreak || unit == kSpecialPageBreak;
    return onlyBreaks;
  });
  return onlyBreaks;
}

bool TPar::HasNoteMark() const {
  bool found = false;
  ForEachCharacter(content, [&](const TStreamItem& item, std::int32_t) {
    found = PlainTextUnit(item) == kSpecialNoteRefMark;
    return !found;
  });
  return found;
}

// Lines are moved out while content is copied, so the paragraph keeps its text but has no layout.
// The flags are saved before kParLaidOut is cleared, so that restoring brings the flag back along
// with the lines.
void TPar::SaveState(TParState& state) {
  state.lines = std::move(lines);
  lines.clear();
  state.content = content;
  state.length = length;
  state.flags = flags;
  state.layoutMarks = layoutMarks;
  flags &= static_cast<std::uint16_t>(~kParLaidOut);
}

void TPar::RestoreState(TParState& state) {
  ReleaseLines(lines);
  // The state gives its lines away here, so it can supply them once; its content is copied and
  // stays.
  lines = std::move(state.lines);
  state.lines.clear();
  content = state.content;
  length = state.length;
  flags = state.flags;
  layoutMarks = state.layoutMarks;
}

void TPar::NoteFieldMark(const TField& field, bool isStart, std::int32_t charIndex) {
  const bool isHyperlink = field.kind == kFieldField && field.fieldType == kFieldTypeHyperlink;
  if (!isStart) {
    // A hyperlink can start in an earlier paragraph, so the end mark alone must set the flag as
    // well.
    if (isHyperlink) flags |= kParHasActiveObjects;
    return;
  }
  switch (field.kind) {
    case kFieldField:
      if (field.fieldType == kFieldTypeSymbol) {
        flags |= kParHasSymbolText | kParHasActiveObjects;
      } else if (isHyperlink) {
        flags |= kParHasActiveObjects;
      }
      break;
    case kFieldNoteReference:
    case kFieldNoteMark:
      flags |= kParHasActiveObjects;
      break;
    case kFieldShapeAnchor:
      flags |= kParHasAnchoredShapes;
      // The anchor flag is set even for a field without a shape; the list and the back pointers
      // need one.
      if (field.shape) {
        anchoredShapes.push_back(field.shape);
        field.shape->paragraph = this;
        field.shape->charIndex = charIndex;
        field.shape->anchor = const_cast<TField*>(&field);
      }
      break;
    case kFieldDropCap:
      // A drop cap field counts only in front of the first character.
      if (charIndex == 0) flags |= kParStartsWithDropCap | kParHasActiveObjects;
      break;
    default:
      break;
  }
}

// Returns the indexes of text units that stand in a symbol font or inside a symbol field. Objects
// advance the index but are not listed.
std::vector<std::int32_t> TPar::SymbolFieldChars() {
  ResolveFormats();
  std::vector<std::int32_t> chars;
  // A quick way out. The flag can also come from a font switch that was cancelled before any
  // character, so the walk still decides.
  if (!(flags & kParHasSymbolText)) return chars;
  bool symbol = false;
  bool insideSymbolField = false;
  bool savedSymbol = false;
  std::int32_t index = 0;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.isTag) {
      if (symbol) chars.push_back(index);
      ++index;
      continue;
    }
    if (IsObjectCode(item.code)) {
      ++index;
    } else if (item.code == kCharFont) {
      // Inside a symbol field the units count as symbols whatever their font; a switch there
      // changes only the state that returns at the field's end.
      const TRegFont* font = RegFontByRef(item.value);
      (insideSymbolField ? savedSymbol : symbol) = font && font->symbol;
    } else if (IsFieldMarkCode(item.code)) {
      const TField* field = ObjectFromRef<TField>(item.value);
      if (!field || field->kind != kFieldField || field->fieldType != kFieldTypeSymbol) continue;
      if (item.code == kTagFieldStart) {
        savedSymbol = symbol;
        symbol = true;
        insideSymbolField = true;
      } else {
        symbol = savedSymbol;
        insideSymbolField = false;
      }
    }
  }
  return chars;
}

// Copies the number text of an automatically numbered note reference to the note marks in this
// paragraph, and reports whether any of them differed.
bool TPar::SyncNoteMarkText() {
  // The note text is found by its mark in the stream, not by the place it
  // stores, which may not have been refreshed since the last edit.
  const TField* noteText = nullptr;
  std::vector<TField*> marks;
  bool atStart = true;
  TContentWalker walker(content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) atStart = false;
    if (!item.isTag || item.code != kTagFieldStart) continue;
    TField* field = ObjectFromRef<TField>(item.value);
    if (!field) continue;
    // Only a note text starting before the first character counts, and the first one found wins.
    if (field->kind == kFieldNoteText && !noteText && atStart) noteText = field;
    if (field->kind == kFieldNoteMark) marks.push_back(field);
  }
  const TField* reference = noteText ? noteText->linked : nullptr;
  if (!reference || reference->kind != kFieldNoteReference ||
      !(reference->flags & kFieldAutoNumbered)) {
    return false;
  }
  bool changed = false;
  for (TField* mark : marks) {
    if (mark->markText == reference->markText) continue;
    mark->markText = reference->markText;
    changed = true;
  }
  return changed;
}

// A paragraph that is itself a list label never reports having one.
bool TPar::HasListLabel() const { return !(flags & kParIsListLabel) && listLabel != nullptr; }

bool TPar::HasList() const {
  const std::int32_t list = GetAttr(format, kParList);
  return list != kUndefined && list != 0;
}

bool TPar::HasNumberedListLevel() const {
  const TAutoList* list = ObjectFromRef<TAutoList>(GetAttr(format, kParList));
  if (!list) return false;
  const std::int32_t level = GetAttr(format, kParListLevel);
  // The range is checked first, so the list is never asked about a level outside 0 to
  // kListLevelCount - 1.
  return level >= 0 && level < kListLevelCount && list->IsNumberedLevel(level);
}

std::u16string TPar::GetListLabelText() {
  if (!HasNumberedListLevel()) return {};
  // Renumbering has to come before listLabel is tested and read, since it may change the label.
  if (document && document->listsNeedRenumbering && document->renumberLists) {
    document->renumberLists(*document);
  }
  if (!listLabel) return {};
  std::u16string text(listLabel->GetText().View());
  const auto* list = ObjectFromRef<TAutoList>(GetAttr(format, kParList));
  const TListLevel& level = list->Level(GetAttr(format, kParListLevel));
  // The label's last unit stands for the follow character. It is dropped, and a space takes its
  // place if the paragraph is longer than one character: "1." plus follow character gives "1. ",
  // or "1." in a paragraph of length 1.
  if (level.followChar != kFollowNothing && !text.empty()) {
    text.pop_back();
    if (length > 1) text.push_back(u' ');
  }
  return text;
}

}  // namespace qm
