// The canonical text of a document (see DocumentDump.h).
#include "document/DocumentDump.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"

namespace qm {
namespace {

// Turns a document into plain text with a fixed layout, so that two documents can be compared as
// strings. The entry points at the end each build a TDumper; for a whole document it walks the
// paragraphs first and then writes sections, fields, rows, shapes, lists and styles. The walk has
// to come first because it leaves state for the later blocks: the numbers handed out by TNames,
// the rows it met and the places of field marks. The small functions before the class format
// single values and formats, with an undefined number shown as "u".
std::string Number(std::int64_t value) {
  if (value == kUndefined) return "u";
  return std::to_string(value);
}

// Printable ASCII as it is; quotes, backslashes and everything else escaped,
// so that control characters in text (separators included) stay visible.
std::string EscapedQuoted(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') {
      out.push_back(static_cast<char>(unit));
    } else {
      // Backslash, "u", four hex digits and the terminator take 7 bytes; a 16-bit unit cannot need
      // more digits.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      out += escaped;
    }
  }
  return out + "\"";
}

// Objects are named by kind letter and the order in which the dump meets them.
class TNames {
 public:
  // Looking up a name also assigns it, so the order of calls decides the numbers. Each kind counts
  // on its own from 1: two sections and a field named in turn give S1, S2 and F1. A null object
  // gives "-" and uses up no number.
  std::string Name(char kind, const void* object) {
    if (!object) return "-";
    auto [at, added] = ids_.try_emplace(object, 0);
    // A new entry starts at 0 and gets its real number here; an object already known keeps the
    // number it has.
    if (added) at->second = ++counts_[kind];
    return std::string(1, kind) + std::to_string(at->second);
  }
  // The bare number, for sorting. The object must not be null: Name does not register a null, and
  // at() would then throw.
  int Id(char kind, const void* object) {
    Name(kind, object);
    return ids_.at(object);
  }

 private:
  std::map<const void*, int> ids_;
  std::map<char, int> counts_;
};

// Writes "{slot=value ...}" for the slots that matter. With a base these are the slots that differ
// from it: 24 against 20 in slot 5 gives "{5=24}", and a slot that became undefined shows as "u".
// Without a base they are the slots that are defined. Nothing to show gives "{}".
std::string CharFormatText(const TFontFormat& format, const TFontFormat* base,
                           bool withStyle = true) {
  std::string out;
  for (int slot = 0; slot < kCharSlotCount; ++slot) {
    // Leaving out the style reference drops slot kCharStyle even when it differs, so the output of
    // two formats can be equal while their styles are not.
    if (slot == kCharStyle && !withStyle) continue;
    if (base ? format[slot] == (*base)[slot] : format[slot] == kUndefined) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(slot) + '=' + Number(format[slot]);
  }
  return "{" + out + "}";
}

// Lists only the attributes that differ from the base. The list attribute holds a reference to an
// object, so with names given it is written as a name such as L1, which can be compared between
// two documents; without names, or when the reference leads to no object, the stored number is
// written.
std::string ParFormatText(const TParFormat& format, const TParFormat& base, TNames* names) {
  std::string out;
  for (int attribute = 0; attribute < kParAttrCount; ++attribute) {
    const std::int32_t value = GetAttr(format, attribute);
    if (value == GetAttr(base, attribute)) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(attribute) + '=';
    const TAutoList* list =
        attribute == kParList && names ? ObjectFromRef<TAutoList>(value) : nullptr;
    out += list ? names->Name('L', list) : Number(value);
  }
  return "{" + out + "}";
}

std::string SpecialCharName(std::int32_t value) {
  switch (value) {
    case kSpecialParMark:
      return "<par>";
    case kSpecialColumnBreak:
      return "<column>";
    case kSpecialLineBreak:
      return "<line>";
    case kSpecialPageBreak:
      return "<page>";
    case kSpecialTab:
      return "<tab>";
    case kSpecialNoBreakSpace:
      return "<nbsp>";
    case kSpecialNoBreakHyphen:
      return "<nbhyphen>";
    case kSpecialOptionalHyphen:
      return "<opthyphen>";
    case kSpecialNoteRefMark:
      return "<noteref>";
    // An unknown code keeps its number in the text, so two different unknown codes still give
    // different dumps.
    default:
      return "<special " + Number(value) + ">";
  }
}

// Where a field mark stands: the paragraph index, and how many characters and objects precede the
// mark in that paragraph. Attribute tags and other field marks do not count.
struct TMarkPlace {
  std::int32_t paragraph = -1;
  std::int32_t offset = 0;
};

// A border without a style is just "none": width, colour and spacing left over in it do not make
// two dumps differ.
std::string BorderText(const TBorder& border) {
  if (border.style == kNoBorder) return "none";
  return Number(border.style) + '/' + Number(border.width) + '/' + Number(border.color) + '/' +
         Number(border.spacing);
}

// FNV-1a: enough to tell two pictures' bytes apart in a dump.
std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
  // The unsigned product wraps modulo 2^32, as the hash needs. No bytes at all leave the start
  // value, so an empty picture prints sum 2166136261.
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

// Serves one dump. Names, rows and mark places pile up in its members and are never reset, so a
// second run on the same object would start from the first one's numbers. It keeps a reference to
// the document, which must outlive it.
class TDumper {
 public:
  TDumper(const TDoc& document, const TDumpOptions& options) : doc_(document), options_(options) {}

  // Rebuilds the format of each character from the attribute tags and writes a format only where
  // it changes in front of a character or object. If slot 3 goes from 0 to 1 between "ab" and "c",
  // the line reads "ab" {3=1} "c". It also records field marks and table rows for Fields and Rows.
  std::string Paragraph(std::int32_t p) {
    const TPar& paragraph = doc_.Par(p);
    std::string out = "paragraph " + std::to_string(p) + " story " +
                      std::to_string(doc_.StoryOfPar(p)) + " length " +
                      std::to_string(paragraph.length) + " format " +
                      ParFormatText(paragraph.format, DefaultParFormat(), &names_) + "\n ";
    TFontFormat running;
    SetDefaultCharFormatWithFont(running);
    // Both formats start from the same default in every paragraph, so text in the default format
    // gets no braces, and nothing carries over from the paragraph before.
    TFontFormat shown = running;
    std::u16string text;
    std::int32_t index = 0;
    // Characters gather in text so that a run prints as one quoted string. It must be called
    // before anything else is appended, or that would land ahead of the characters it follows.
    auto flushText = [&] {
      if (text.empty()) return;
      out += ' ' + EscapedQuoted(text);
      text.clear();
    };
    TContentWalker walker(paragraph.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.isTag && IsAttrCode(item.code)) {
        // Attribute tags only update the running format. Two switches that cancel out before the
        // next character leave no trace, nor does a change after the last character; this is what
        // makes the dump independent of how the stream stores its switches.
        if (item.code != kCharStyle || !options_.contentOnly) running[item.code] = item.value;
        continue;
      }
      if (item.isTag && IsFieldMarkCode(item.code)) {
        flushText();
        const TField* field = ObjectFromRef<TField>(item.value);
        const std::string name = field ? names_.Name('F', field) : "F?";
        // Kept for Fields, which prints these places later. If the same mark occurs again, the
        // later place replaces the earlier one.
        if (field) (item.code == kTagFieldStart ? starts_ : ends_)[field] = {p, index};
        // A start mark reads "[F1" and an end mark "F1]", so nested or overlapping ranges can be
        // followed by their names.
        out += item.code == kTagFieldStart ? " [" + name : " " + name + "]";
        continue;
      }
      // The comparison waits until a character or object arrives, so several attribute tags in a
      // row give a single pair of braces with their combined effect.
      if (!SameCharFormat(running, shown)) {
        flushText();
        out += ' ' + CharFormatText(running, &shown);
        shown = running;
      }
      // Text units and object tags each take one position; attribute tags and field marks have
      // already left the loop body by now.
      ++index;
      if (!item.isTag) {
        text.push_back(item.unit);
        continue;
      }
      flushText();
      out += ' ' + ObjectText(item);
    }
    flushText();
    return out + "\n";
  }

  // Writes the settings first, then the paragraphs, then a block for each kind of object. The
  // order of the calls is part of the result, since both the text and the object numbers depend on
  // it.
  std::string Document() {
    std::string out;
    out += "stories";
    for (std::int32_t length : doc_.StoryLen) out += ' ' + std::to_string(length);
    out += "\ndefault-tab " + Number(doc_.DefaultTabWidth) + " language " +
           Number(doc_.DefaultLanguage) + " note-separators " + Number(doc_.NoteSeparators) + "\n";
    out += "note-ref-formats " +
           CharFormatText(doc_.FootnoteRefFormat, nullptr, !options_.contentOnly) + ' ' +
           CharFormatText(doc_.EndnoteRefFormat, nullptr, !options_.contentOnly) + "\n";
    const THyphenationSettings& h = doc_.Hyphenation;
    out += "hyphenation " + Number(h.AutoHyphenate) + ' ' + Number(h.HyphenateCaps) + ' ' +
           Number(h.HyphenationZone) + ' ' + Number(h.MaxConsecutiveHyphens) + "\n";
    const TDocProps& props = doc_.Props;
    out += "props";
    for (const std::u16string* value :
         {&props.Title, &props.Subject, &props.Author, &props.Manager, &props.Company,
          &props.Category, &props.Keywords, &props.Comments}) {
      out += ' ' + EscapedQuoted(*value);
    }
    out += "\n";
    // This pass must precede the blocks below: it fills starts_, ends_ and rows_. Without it
    // Fields would print "none" for the marks and Rows would print nothing.
    for (std::int32_t p = 0; p < doc_.ParCount(); ++p) out += Paragraph(p);

    // Objects met in the content first, then the rest of each list in order.
    for (const auto& section : doc_.Sections) names_.Name('S', section.get());
    for (const auto& field : doc_.Fields) names_.Name('F', field.get());
    const std::set<const TShape*> shown = ShownShapes();
    for (const auto& shape : doc_.Shapes) {
      // A shape that is left out must not take a number either, or the numbers of shapes named
      // after it would shift and dumps with and without it would differ.
      if (!options_.contentOnly || shown.contains(shape.get())) names_.Name('H', shape.get());
    }
    for (const auto& list : doc_.ListDefs) names_.Name('L', list.get());
    out += Sections();
    out += Fields();
    out += Rows();
    out += Shapes();
    out += Lists();
    out += Styles();
    out += "selected-shapes";
    for (const TShape* shape : doc_.SelectedShapes) out += ' ' + names_.Name('H', shape);
    return out + "\n";
  }

 private:
  // The text of a tag that is neither an attribute nor a field mark. A reference that leads to no
  // object shows as a letter with "?", which sets it apart from the "-" of a null pointer.
  std::string ObjectText(const TStreamItem& item) {
    switch (item.code) {
      case kTagSpecialChar:
        return SpecialCharName(item.value);
      case kTagSectionBreak: {
        const TSection* section = ObjectFromRef<TSection>(item.value);
        return "<section " + (section ? names_.Name('S', section) : std::string("S?")) + ">";
      }
      case kTagCellEnd:
        return "<cell>";
      case kTagRowEnd: {
        const TTableRow* row = ObjectFromRef<TTableRow>(item.value);
        // Queued for Rows, which writes the full format later. The same row may be queued more
        // than once; Rows filters the repeats.
        if (row) rows_.push_back(row);
        return "<row " + (row ? names_.Name('R', row) : std::string("R?")) + ">";
      }
      case kTagShape: {
        const TShape* shape = ObjectFromRef<TShape>(item.value);
        return "<shape " + (shape ? names_.Name('H', shape) : std::string("H?")) + ">";
      }
      default:
        return "<tag " + Number(item.code) + ">";
    }
  }

  // One line with the names in the order the document stores them. As the names follow the
  // content, "sections S2 S1" means that the section stored first is met second.
  template <class T>
  std::string Order(const char* title, char kind, const std::vector<std::unique_ptr<T>>& list) {
    std::string out = title;
    for (const auto& object : list) out += ' ' + names_.Name(kind, object.get());
    return out + "\n";
  }

  // Gives paragraph and offset, as in "3:12", or "none" when the walk met no such mark for the
  // field.
  static std::string Place(const std::map<const TField*, TMarkPlace>& places, const TField* field) {
    const auto at = places.find(field);
    if (at == places.end()) return "none";
    return std::to_string(at->second.paragraph) + ':' + std::to_string(at->second.offset);
  }

  std::string Sections() {
    std::string out = Order("sections", 'S', doc_.Sections);
    std::vector<const TSection*> sorted;
    for (const auto& section : doc_.Sections) sorted.push_back(section.get());
    // Detail lines go by name number, not by stored order, so a different order in the list
    // changes only the line that Order wrote.
    std::sort(sorted.begin(), sorted.end(), [&](const TSection* a, const TSection* b) {
      return names_.Id('S', a) < names_.Id('S', b);
    });
    for (const TSection* s : sorted) {
      const TSectFormat& f = s->format;
      const TPageParams& g = s->pageSetup;
      out += "section " + names_.Name('S', s) + " break " + Number(f.breakType) + " columns " +
             Number(f.columnCount) + ' ' + Number(f.equalColumns) + ' ' + Number(f.gap) + ' ' +
             Number(f.separatorLine);
      // The widths of single columns are written only when the columns are not equal.
      if (!f.equalColumns) {
        // The count printed above is the stored one; here it is clamped, so a negative count gives
        // no columns and a large one stops at kMaxColumns.
        for (int c = 0; c < std::clamp(f.columnCount, 0, kMaxColumns); ++c) {
          const TColumn& column = f.columns[static_cast<std::size_t>(c)];
          out += " (" + Number(column.width) + ' ' + Number(column.spaceAfter) + ')';
        }
      }
      out += "\n  page " + Number(g.pageWidth) + 'x' + Number(g.pageHeight) + " landscape " +
             Number(g.landscape) + " margins " + Number(g.leftMargin) + ' ' +
             Number(g.rightMargin) + ' ' + Number(g.topMargin) + ' ' + Number(g.bottomMargin) +
             " header-footer " + Number(g.headerDistance) + ' ' + Number(g.footerDistance) +
             " mirror " + Number(g.mirrorMargins) + " facing " + Number(g.facingPages) + " title " +
             Number(g.titlePage) + " no-endnotes " + Number(g.suppressEndnotes) + " line-numbers " +
             Number(g.lineNumberCountBy) + ' ' + Number(g.lineNumberDistance) + ' ' +
             Number(g.lineNumberStart) + ' ' + Number(g.lineNumberRestart) + "\n  headers";
      // An empty header or footer slot prints "-", so the others keep their positions in the line.
      for (const TField* header : s->headersFooters) out += ' ' + names_.Name('F', header);
      out += " numbering " + Number(s->pageNumberFormat) + ' ' + Number(s->pageNumberStart);
      for (const TNoteOptions* notes : {&s->footnoteOptions, &s->endnoteOptions}) {
        out += " notes " + Number(notes->position) + ' ' + Number(notes->numberingStyle) + ' ' +
               Number(notes->startNumber) + ' ' + Number(notes->restart);
      }
      out += "\n";
    }
    return out;
  }

  // Combines the stored fields with the mark places gathered by Paragraph. Like the sections, the
  // detail lines are sorted by name number. A missing linked field or shape prints "-".
  std::string Fields() {
    std::string out = Order("fields", 'F', doc_.Fields);
    std::vector<const TField*> sorted;
    for (const auto& field : doc_.Fields) sorted.push_back(field.get());
    std::sort(sorted.begin(), sorted.end(), [&](const TField* a, const TField* b) {
      return names_.Id('F', a) < names_.Id('F', b);
    });
    for (const TField* f : sorted) {
      out += "field " + names_.Name('F', f) + " kind " + Number(f->kind) + " type " +
             Number(f->fieldType) + " note " + Number(f->noteKind) + " flags " + Number(f->flags) +
             " marks " + Place(starts_, f) + ' ' + Place(ends_, f) + " text " +
             EscapedQuoted(f->text) + " mark-text " + EscapedQuoted(f->markText) + " number " +
             Number(f->number) + " linked " + names_.Name('F', f->linked) + " shape " +
             names_.Name('H', f->shape);
      // The drop-cap values appear only for a field that has them, so their absence shows as well.
      if (f->dropCap) {
        out += " drop-cap " + Number(f->dropCap->position) + ' ' + Number(f->dropCap->lines) + ' ' +
               Number(f->dropCap->distance) + ' ' + Number(f->dropCap->lineSpacing);
      }
      out += "\n";
    }
    return out;
  }

  // The pattern colour and shading percentage of a row or cell.
  template <class Format>
  static std::string ShadingPattern(const Format& format) {
    return ' ' + Number(static_cast<std::int32_t>(format.patternColor)) + ' ' +
           Number(format.shadingPercentage);
  }

  // The rows that row-end tags carry, in the order the content meets them.
  std::string Rows() {
    std::string out;
    for (const TTableRow* row : rows_) {
      // insert reports whether the row is new, so a row carried by several row-end tags is written
      // once, at its first place.
      if (!dumpedRows_.insert(row).second) continue;
      const TRowFormat& f = row->format;
      out += "row " + names_.Name('R', row) + " align " + Number(f.alignment) + " left " +
             Number(f.leftEdge) + " indent " + Number(f.indent) + " height " + Number(f.height) +
             " width " + Number(f.preferredWidth) + " margins";
      for (const std::int32_t margin : f.cellMargins) out += ' ' + Number(margin);
      out += " shading " + Number(static_cast<std::int32_t>(f.shading)) + ShadingPattern(f) +
             " keep " + Number(f.cannotSplit) + " header " + Number(f.headerRow);
      out += " borders";
      for (const TBorder& border : f.tableBorders) out += ' ' + BorderText(border);
      out += " cells " + Number(f.cellCount) + "\n";
      // The stored count is printed as it is, but the loop stays between 0 and kMaxCellsPerRow, so
      // an odd count cannot push the index past that limit.
      for (int c = 0; c < std::clamp(f.cellCount, 0, kMaxCellsPerRow); ++c) {
        const TCellFormat& cell = f.cells[static_cast<std::size_t>(c)];
        out += "  cell " + std::to_string(c) + " edge " + Number(cell.rightEdge) + " margins";
        for (const std::int32_t margin : cell.margins) out += ' ' + Number(margin);
        out += " relative " + Number(cell.relativeWidth) + " valign " +
               Number(cell.verticalAlignment) + " merge " + Number(cell.mergeStart) + ' ' +
               Number(cell.merged) + " shading " + Number(static_cast<std::int32_t>(cell.shading)) +
               ShadingPattern(cell) + " borders";
        for (const TBorder& border : cell.borders) out += ' ' + BorderText(border);
        out += "\n";
      }
    }
    return out;
  }

  // The shapes that content, anchors or list levels show.
  std::set<const TShape*> ShownShapes() const {
    // A set, because one shape may be reached by several ways. It may hold a null as well; that
    // does no harm, since it is only asked about shapes from the document's own list.
    std::set<const TShape*> shown;
    for (const auto& paragraph : doc_.Pars) {
      TContentWalker walker(paragraph->content);
      for (TStreamItem item; walker.Next(item);) {
        if (item.isTag && item.code == kTagShape) shown.insert(ObjectFromRef<TShape>(item.value));
      }
    }
    for (const auto& field : doc_.Fields) {
      if (field && field->shape) shown.insert(field->shape);
    }
    for (const auto& list : doc_.ListDefs) {
      // A level without a picture bullet adds a null here.
      for (const TListLevel& level : list->levels) shown.insert(level.pictureBullet);
    }
    return shown;
  }

  // Unlike sections and fields, shapes are written in stored order, so "shapes H2 H1" is followed
  // by the details of H2 and then H1. The filter is the same as the one Document uses when it
  // hands out the names.
  std::string Shapes() {
    std::vector<const TShape*> shapes;
    const std::set<const TShape*> shown = ShownShapes();
    for (const auto& shape : doc_.Shapes) {
      if (!options_.contentOnly || shown.contains(shape.get())) shapes.push_back(shape.get());
    }
    std::string out = "shapes";
    for (const TShape* shape : shapes) out += ' ' + names_.Name('H', shape);
    out += "\n";
    for (const TShape* shape : shapes) {
      const TShapeProps& p = shape->props;
      const TDocGraphic& g = shape->graphic;
      // When the graphic yields no bytes, an empty vector stands in, so the line shows 0 bytes and
      // the sum of nothing instead of stopping the dump.
      const std::vector<std::uint8_t> bytes = g.Bytes().value_or(std::vector<std::uint8_t>{});
      out += "shape " + names_.Name('H', shape) + " props";
      // Asks for each id in turn, which gives ascending order however the properties are stored.
      // Only ids from 0 to 4095 are shown, and a property that is set to 0 still appears, unlike
      // one that is not set.
      for (std::int32_t id = 0; id < 4096; ++id) {
        if (p.Has(id)) out += ' ' + std::to_string(id) + '=' + Number(p.Get(id, 0));
      }
      out += "\n  picture " + Number(g.Kind()) + " bytes " + std::to_string(bytes.size()) +
             " sum " + std::to_string(Checksum(bytes)) + " metafile " +
             Number(g.isWindowsMetafile) + ' ' + Number(g.metafileMapMode) + ' ' +
             Number(g.metafileExtX) + ' ' + Number(g.metafileExtY) + "\n  size " +
             Number(p.naturalWidth) + 'x' + Number(p.naturalHeight) + " scale " + Number(p.scaleX) +
             ' ' + Number(p.scaleY) + " fit " + Number(p.fitToBox) + " wrap " + Number(p.wrapType) +
             ' ' + Number(p.wrapSide) + " layer " + Number(shape->layer);
      // With contentOnly, an in-line shape skips the stacking order and both rectangles; a
      // floating shape keeps them in either mode.
      if (!options_.contentOnly || p.wrapType != kWrapInline) {
        out += " z " + Number(p.zOrder) + " float";
        for (const std::int32_t value : p.floatRect) out += ' ' + Number(value);
        out += " page";
        for (const std::int32_t value : shape->pageRect) out += ' ' + Number(value);
      }
      out += " polygon";
      for (const auto& [x, y] : p.wrapPolygon) out += " (" + Number(x) + ',' + Number(y) + ')';
      out += " description " + EscapedQuoted(p.description) + "\n";
    }
    return out;
  }

  // Definitions are written in stored order, each with all its levels, used or not.
  std::string Lists() {
    std::string out = Order("lists", 'L', doc_.ListDefs);
    for (const auto& list : doc_.ListDefs) {
      out += "list " + names_.Name('L', list.get()) + " flags " + Number(list->flags);
      if (!options_.contentOnly) out += " file-id " + Number(list->fileListId);
      out += "\n";
      for (int i = 0; i < kListLevelCount; ++i) {
        const TListLevel& level = list->Level(i);
        out += "  level " + std::to_string(i) + " start " + Number(level.startValue) + " style " +
               Number(level.numberingStyle) + " bullet " + names_.Name('H', level.pictureBullet) +
               " align " + Number(level.numberAlignment) + " follow " + Number(level.followChar) +
               " no-restart " + Number(level.noRestart) + " legal " + Number(level.legal) +
               " text " + EscapedQuoted(level.levelText) + " char " +
               CharFormatText(level.charFormat, nullptr, !options_.contentOnly) + " par " +
               ParFormatText(level.parFormat, AllUndefinedParFormat(), nullptr) + "\n";
      }
    }
    return out;
  }

  std::string Styles() {
    std::string out;
    const TStyleList& styles = doc_.Styles;
    for (int i = 0; i < styles.Count(); ++i) {
      const TStyle& s = styles[i];
      // The effective formats: a style may keep them whole or relative to its base.
      TFontFormat chars;
      TParFormat pars;
      // Comparing resolved formats with the defaults below means that a style which inherits a
      // value and one which stores the same value itself print alike.
      ResolveStyleFormat(s, &chars, &pars, kResolveKeepLanguage);
      out += "style " + std::to_string(i) + ' ' + EscapedQuoted(s.name) + " display " +
             EscapedQuoted(s.displayName) + " id " + Number(s.identifier) + " based " +
             Number(s.basedOn) + " next " + Number(s.nextStyle) + " hot-key " + Number(s.hotKey) +
             " character " + Number(s.characterStyle) + " char " +
             CharFormatText(chars, &DefaultCharFormat(), !options_.contentOnly) + " par " +
             ParFormatText(pars, DefaultParFormat(), &names_) + "\n";
    }
    return out;
  }

  const TDoc& doc_;
  TDumpOptions options_;
  TNames names_;
  // Filled by ObjectText during the walk, in content order and with repeats; read by Rows.
  std::vector<const TTableRow*> rows_;
  std::set<const TTableRow*> dumpedRows_;
  // Both maps are filled by Paragraph and read through Place, so they are complete only after the
  // last paragraph.
  std::map<const TField*, TMarkPlace> starts_;
  std::map<const TField*, TMarkPlace> ends_;
};

}  // namespace

// A fresh dumper for each call makes the numbering start at 1 again, so dumps of two documents can
// be compared directly.
std::string DumpDocument(const TDoc& document, const TDumpOptions& options) {
  return TDumper(document, options).Document();
}

// Uses the default options, so character-style references are shown. The index goes to the
// document as given, with no range check here.
std::string DumpParagraph(const TDoc& document, std::int32_t paragraph) {
  return TDumper(document, TDumpOptions{}).Paragraph(paragraph);
}

}  // namespace qm
