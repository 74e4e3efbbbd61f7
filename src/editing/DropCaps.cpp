// Drop caps made, resized and removed as undoable steps, with the capital
// sized from its glyphs' ink.
#include "editing/DropCaps.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/Twips.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "document/Paragraph.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldMarksAtEdit.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionState.h"
#include "platform/fonts/FontFaces.h"
#include "platform/fonts/FreeTypeFace.h"
#include "platform/fonts/ScaledFont.h"

namespace qm {
namespace {

// The bounds of the search in FitCapital, 1 to 1000 points.
constexpr std::int32_t kSmallestSize = 2;  // half-points
constexpr std::int32_t kLargestSize = 2000;

std::int32_t MulDivClamped(std::int64_t value, std::int64_t numerator, std::int64_t divisor) {
  return platform::ScaleRounded(value, numerator, divisor);
}

// A size in half-points as 1/16 pixels at the screen's resolution.
std::int32_t SixteenthsOfSize(std::int32_t halfPoints) {
  // A half-point is 1/144 inch. At 96 dpi, 24 half-points give 24 * 1536 / 144 = 256, which is 16
  // pixels.
  return MulDivClamped(halfPoints, kScreenDpi * 16, 144);
}

std::shared_ptr<platform::IFontFace> FaceOf(const TFontFormat& format) {
  // A font that is not registered, or for which no face is found, falls back to the general face.
  // Bold and italic count only when their value is above 0.
  const TRegFont* font = RegFontByRef(static_cast<TFontRef>(format[kCharFont]));
  std::shared_ptr<platform::IFontFace> face;
  if (font) {
    face =
        platform::FaceFor(Utf16ToUtf8(font->name), format[kCharBold] > 0, format[kCharItalic] > 0);
  }
  return face ? face : platform::FallbackFace();
}

TDropCapMetrics MetricsOf(const TFontFormat& format) {
  TDropCapMetrics metrics;
  const auto face = FaceOf(format);
  // A size that is missing or not positive is measured as 24 half-points, 12 points.
  const std::int32_t size = format[kCharSize] > 0 ? format[kCharSize] : 24;
  if (!face) return metrics;
  const platform::TScaledFont scaled(face, std::max(1, SixteenthsOfSize(size)));
  // The typographic descent is subtracted because it is negative below the baseline: ascent 200,
  // descent -50 and leading 10 give 260. CellDescent below is used as a positive depth in
  // FitCapital.
  metrics.lineHeight = scaled.TypoAscent() - scaled.TypoDescent() + scaled.ExternalLeading();
  metrics.internalLeading = scaled.InternalLeading();
  metrics.descent = scaled.CellDescent();
  return metrics;
}

TCapInk InkOf(const platform::IFontFace& face, std::u16string_view letters,
              std::int32_t halfPoints) {
  const std::int32_t em = SixteenthsOfSize(halfPoints);
  // Keeps the divisor above zero for a face that reports no em size.
  const std::int32_t units = std::max(1, face.Metrics().unitsPerEm);
  TCapInk ink;
  for (const char16_t letter : letters) {
    const auto glyph = platform::GlyphInkOf(face, letter);
    if (!glyph) continue;
    // The largest extent over all the letters counts, and a letter without ink is skipped. A top
    // of 1400 units in an em of 2048 at size 256 gives 175 sixteenths of a pixel.
    ink.top = std::max(ink.top, MulDivClamped(glyph->top, em, units));
    ink.below = std::max(ink.below, MulDivClamped(glyph->bottom, em, units));
  }
  // Letters whose ink ends above the baseline count as 0 below it, so they do not reduce the
  // height that is fitted.
  ink.below = std::max(ink.below, 0);
  return ink;
}

// The line pitch of the paragraph for text of line height h; h itself
// follows an exact or at-least spacing.
std::int32_t LinePitch(const TParFormat& format, std::int32_t& h) {
  const std::int32_t spacing = GetAttrOr(format, kParLineSpacing, 0);
  const bool multiple = GetAttrOr(format, kParLineSpacingMultiple, 0) != 0;
  if (spacing == 0) return std::max(1, h);
  // Spacing is in twips, 1440 to the inch: 240 twips at 96 dpi are 256 sixteenths of a pixel.
  const std::int32_t spacingSixteenths = MulDivClamped(std::abs(spacing), kScreenDpi * 16, 1440);
  // As a multiple, 240 stands for single spacing. With h = 256 and spacing 360 the pitch is 256 +
  // 256 * 120 / 240 = 384, and h itself stays 256.
  if (multiple) return std::max(1, h + MulDivClamped(h, spacing - 240, 240));
  // A negative spacing is exact and replaces h even when it is smaller; a positive one only raises
  // h. The caller uses the changed h as the line height.
  if (spacing < 0) {
    h = spacingSixteenths;
  } else {
    h = std::max(h, spacingSixteenths);
  }
  return std::max(1, h);
}

std::u16string LettersOf(TDoc& document, std::int32_t paragraph, std::int32_t count) {
  const TParText text = document.Par(paragraph).GetText();
  return std::u16string(text.View().substr(0, static_cast<std::size_t>(count)));
}

bool IsMainTextParagraph(TDoc& document, std::int32_t paragraph) {
  return document.StoryOfPar(paragraph) == kStoryMain &&
         GetAttrOr(document.Par(paragraph).format, kParTableLevel, 0) <= 0;
}

void InsertDropCapObject(TDoc& document, std::int32_t paragraph, std::int32_t count,
                         const TDropCap& settings) {
  auto field = NewFieldOfKind(kFieldDropCap);
  *field->dropCap = settings;
  // The operation takes over the field, so the settings are copied in beforehand and the local
  // pointer is empty from here on.
  auto insertion = std::make_unique<TInsDelFieldOperation>(
      document, std::move(field), MakePos(paragraph, 0), MakePos(paragraph, count));
  insertion->StartRank = insertion->EndRank = kAfterAllMarks;
  TSubOperation::Execute(std::move(insertion));
}

void ApplyFormat(TDoc& document, std::int32_t paragraph, std::int32_t count,
                 const TFontFormat& format) {
  const TDocRange range{MakePos(paragraph, 0), MakePos(paragraph, count)};
  FormatFont(document, nullptr, &range, format);
}

// Keeps the present value where the request leaves a field undefined.
TDropCap Merge(TDropCap kept, const TDropCap& request) {
  if (request.position != kUndefined8) kept.position = request.position;
  if (request.lines != kUndefined8) kept.lines = request.lines;
  if (request.distance != kUndefined16) kept.distance = request.distance;
  return kept;
}

void ApplyDropCap(TDoc& document, std::int32_t p, const TDropCap& request,
                  const std::u16string& fontName) {
  // Read before an existing drop cap is removed, because RemoveDropCap gives the letters the
  // format of the text after them.
  TFontFormat format = ParCharFormatAt(document, p, 0);
  if (!fontName.empty()) format[kCharFont] = FindOrAddFont(fontName).ref;
  std::int32_t count = 1;
  TDropCap settings = request;
  const bool existing = document.DropCapOfPar(p) != nullptr;
  if (TField* present = document.DropCapOfPar(p)) {
    RefreshObjectPlaces(document);
    // An existing drop cap keeps its number of letters, and its settings fill the gaps in the
    // request. Both are read before the removal, after which `present` is not to be used.
    count = std::max(1, present->end.offset - present->start.offset);
    settings = Merge(*present->dropCap, request);
    RemoveDropCap(document, *present);
  } else {
    const std::int32_t font = format[kCharFont];
    // A new drop cap sets only the font, and later the size and offset. Everything else stays
    // undefined instead of being fixed to the values read above.
    format = AllUndefinedCharFormat();
    format[kCharFont] = font;
  }
  if (!IsMainTextParagraph(document, p)) return;
  const TParText text = document.Par(p).GetText();
  // A new drop cap needs a first character above the space and something after it. The length is
  // tested first, so text[0] is read only when it exists.
  if (!existing && (text.Length() <= count || text[0] <= u' ')) return;
  if (text.Length() <= count) return;

  // The text's line height: that of the first letter after the capital,
  // raised by every later format of the paragraph.
  // (A format read at offset k is that of character k - 1.)
  TFontFormat measured = CharFormatAtParOffset(document, p, count + 1);
  TDropCapMetrics metrics = MetricsOf(measured);
  for (std::int32_t k = count + 2; k < text.Length(); ++k) {
    const TFontFormat later = CharFormatAtParOffset(document, p, k);
    // A stretch in the same format is measured once, and only a change of format costs a new
    // measurement.
    if (later.slots == measured.slots) continue;
    measured = later;
    const TDropCapMetrics laterMetrics = MetricsOf(later);
    // The height is the maximum, while leading and descent come from the last format measured.
    // Heights of 300, 360 and 320 give 360 with the leading and descent of the third.
    metrics.lineHeight = std::max(metrics.lineHeight, laterMetrics.lineHeight);
    metrics.internalLeading = laterMetrics.internalLeading;
    metrics.descent = laterMetrics.descent;
  }
  // The object is inserted before the size is known, because the line spacing found below is
  // written into the object looked up in the paragraph.
  InsertDropCapObject(document, p, count, settings);
  std::int32_t h = metrics.lineHeight;
  const std::int32_t pitch = LinePitch(document.Par(p).format, h);
  metrics.lineHeight = h;
  TFontFormat full = format;
  // The font is filled in for measuring only. `format`, which is applied at the end, keeps its
  // undefined font.
  if (full[kCharFont] == kUndefined) full[kCharFont] = ParCharFormatAt(document, p, 0)[kCharFont];
  const auto face = FaceOf(full);
  const std::u16string letters = LettersOf(document, p, count);
  const TCapSize size = FitCapital(metrics, pitch, std::max<std::int32_t>(1, settings.lines),
                                   [&](std::int32_t halfPoints) {
                                     return face ? InkOf(*face, letters, halfPoints) : TCapInk{};
                                   });
  // The size stays undefined when even the smallest one tried is too tall. The letters then get
  // the format without a new size or offset.
  if (size.halfPoints != kUndefined) {
    format[kCharSize] = size.halfPoints;
    format[kCharVerticalOffset] = size.verticalOffset;
    if (TField* made = document.DropCapOfPar(p)) made->dropCap->lineSpacing = size.lineSpacing;
  }
  ApplyFormat(document, p, count, format);
}

// Control characters below 14 break a drop cap, except the tab (9).
bool BreaksDropCap(char16_t c) { return c < 9 || (c >= 10 && c <= 13); }

std::uint32_t DropCapsWorker(TDoc& document, const TCommandArgs& args) {
  const auto* command = static_cast<const TDropCapCommand*>(args.data);
  Check(command != nullptr, "drop-cap command without its request");
  FormatDropCaps(document, *command);
  return 0;
}

}  // namespace

TCapSize FitCapital(const TDropCapMetrics& text, std::int32_t pitch, std::int32_t lines,
                    const std::function<TCapInk(std::int32_t halfPoints)>& inkAt) {
  // The height to fill, without the first line's leading and the last line's descent. Three lines
  // at pitch 256, with line height 256, leading 32 and descent 48, give 512 + 256 - 32 - 48 = 688.
  const std::int32_t target =
      (lines - 1) * pitch + text.lineHeight - text.internalLeading - text.descent;
  TCapSize size;
  for (std::int32_t i = kSmallestSize; i <= kLargestSize; ++i) {
    const TCapInk ink = inkAt(i);
    // Stops at the first size whose ink reaches the target, so the result is the size just below
    // it. If the first size already reaches it, `size` is returned as constructed.
    if (ink.top + ink.below >= target) break;
    size.halfPoints = i;
    const std::int32_t e = text.internalLeading + ink.top + ink.below + text.descent / 2;
    // With leading 32, descent 48, ink 600 above and 0 below, e is 32 + 600 + 0 + 24 = 656, and a
    // fifth of it is 131, so `lowered` is 24 - 131 = -107.
    const std::int32_t lowered = text.descent / 2 + ink.below - MulDivClamped(e, 20, 100);
    // Sixteenths of a pixel become sixteenths of a twip and then, divided by 16 * 20, points. At
    // 96 dpi, -107 gives -1605 and then -5.
    size.verticalOffset = MulDivClamped(MulDivClamped(lowered, 1440, kScreenDpi), 1, 320);
    // The same e as twips, negative like an exact spacing in LinePitch: 656 gives 9840 and then
    // -615.
    size.lineSpacing = -MulDivClamped(e, 1440, kScreenDpi) / 16;
  }
  return size;
}

void RemoveDropCap(TDoc& document, TField& dropCap) {
  RefreshObjectPlaces(document);
  const TDocRange range{dropCap.start, dropCap.end};
  // The letters take the format of the text that follows the capital.
  const TFontFormat following =
      CharFormatAtParOffset(document, dropCap.end.paragraph, dropCap.end.offset + 1);
  // The range and the following format were copied out above because `dropCap` is not to be used
  // once its object is removed.
  RemoveRangeObject(document, dropCap);
  FormatFont(document, nullptr, &range, following);
}

void FormatDropCaps(TDoc& document, const TDropCapCommand& command) {
  RefreshObjectPlaces(document);
  std::vector<std::int32_t> paragraphs;
  if (!command.objects.empty()) {
    for (const TField* object : command.objects) paragraphs.push_back(object->start.paragraph);
  } else if (HasSelection(document)) {
    // Only the paragraph in which each range starts is taken, not the others the range covers.
    for (int i = 0; i < document.Selection.Count(); ++i) {
      paragraphs.push_back(document.Selection.Range(i).start.paragraph);
    }
  } else {
    paragraphs.push_back(document.Caret.paragraph);
  }
  if (!command.settings) {
    std::sort(paragraphs.begin(), paragraphs.end());
    // Removal goes from the end of the text to its start. A paragraph listed twice is looked up
    // afresh each time, so a drop cap already removed is not touched again.
    for (auto it = paragraphs.rbegin(); it != paragraphs.rend(); ++it) {
      if (TField* dropCap = document.DropCapOfPar(*it)) RemoveDropCap(document, *dropCap);
    }
    return;
  }
  // A paragraph listed twice is handled as an existing drop cap the second time, and the request
  // is merged into the one just made.
  for (const std::int32_t p : paragraphs)
    ApplyDropCap(document, p, *command.settings, command.fontName);
}

void RemoveDropCapsNoLongerValid(TDoc& document, std::int32_t paragraph) {
  if (paragraph < 0 || paragraph >= document.ParCount()) return;
  const auto isDropCap = [](const auto& field) { return field->kind == kFieldDropCap; };
  // Leaves before the places are refreshed when the document has no drop cap at all, which keeps
  // ordinary edits cheap.
  if (std::none_of(document.Fields.begin(), document.Fields.end(), isDropCap)) return;
  RefreshObjectPlaces(document);
  std::vector<TField*> meeting;
  for (const auto& field : document.Fields) {
    if (field->kind != kFieldDropCap) continue;
    if (field->start.paragraph <= paragraph && field->end.paragraph >= paragraph) {
      meeting.push_back(field.get());
    }
  }
  bool kept = false;
  std::vector<TField*> invalid;
  for (TField* field : meeting) {
    const std::int32_t p = field->start.paragraph;
    // A valid drop cap starts at offset 0, ends in the same paragraph with something left behind
    // it, and stands in the main text outside tables.
    bool valid = field->end.paragraph == p && field->start.offset == 0 &&
                 field->end.offset < document.Par(p).length && IsMainTextParagraph(document, p);
    if (valid) {
      const TParText text = document.Par(p).GetText();
      for (std::int32_t k = 0; k < field->end.offset && valid; ++k) valid = !BreaksDropCap(text[k]);
    }
    // Of several drop caps of a paragraph only the first stays.
    if (valid && !kept) {
      kept = true;
      continue;
    }
    invalid.push_back(field);
  }
  // Removal waits until the search is over, because it changes the fields the first loop walks
  // through. Only the object goes; unlike RemoveDropCap this leaves the letters' format alone.
  for (auto it = invalid.rbegin(); it != invalid.rend(); ++it) RemoveRangeObject(document, **it);
}

void SaveDropCapBeforeReplace(TDoc& document, const TDocPos& position) {
  TField* dropCap = document.DropCapOfPar(position.paragraph);
  if (!dropCap) return;
  RefreshObjectPlaces(document);
  // A replacement that begins behind the capital does not touch it. With a one-letter drop cap,
  // offset 0 saves it and offset 1 leaves it in place.
  if (position.offset >= dropCap->end.offset) return;
  TSavedDropCap saved;
  saved.paragraph = position.paragraph;
  saved.count = dropCap->end.offset - dropCap->start.offset;
  saved.settings = *dropCap->dropCap;
  // Taken before the removal, which resets the letters' format; the restored capital gets its size
  // and offset back from here without being measured again.
  saved.format = ParCharFormatAt(document, position.paragraph, 0);
  RemoveDropCap(document, *dropCap);
  document.Extras.savedDropCap = saved;
}

void RestoreDropCapAfterReplace(TDoc& document) {
  if (!document.Extras.savedDropCap) return;
  // The slot is emptied before the checks, so a drop cap that can't be put back is forgotten and
  // does not turn up after a later replacement.
  const TSavedDropCap saved = *std::exchange(document.Extras.savedDropCap, std::nullopt);
  if (saved.paragraph >= document.ParCount()) return;
  if (document.StoryOfPar(saved.paragraph) != kStoryMain) return;
  // The replacement may have shortened the paragraph; at least one position has to remain behind
  // the capital.
  if (document.Par(saved.paragraph).length <= saved.count) return;
  InsertDropCapObject(document, saved.paragraph, saved.count, saved.settings);
  ApplyFormat(document, saved.paragraph, saved.count, saved.format);
}

void InstallDropCapWorkers() {
  SetCommandWorker(dcDropCaps, DropCapsWorker);
  // The present services are read, one entry is changed and the whole set is stored again, so
  // entries installed by others survive.
  TInsertDeleteServices services = InsertDeleteServices();
  services.removeInvalidDropCaps = RemoveDropCapsNoLongerValid;
  SetInsertDeleteServices(std::move(services));
}

}  // namespace qm
