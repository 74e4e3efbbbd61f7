// Paragraph styles: the style records of a document, the lists that hold them
// (lookups, import, deletion, name repair), the effective format along a
// based-on chain, and the process-wide manager of the built-in styles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormatTypes.h"

namespace qm {

class TDoc;
class TStyleList;

// Built-in style identifiers that code names (Word's numbering; 91 is ours).
// The full table of names is BuiltinStyleNamesEnglish() in CharClasses.h.
inline constexpr std::int32_t kStyleNormal = 0;
inline constexpr std::int32_t kStyleHeading1 = 1;
inline constexpr std::int32_t kStyleHeading9 = 9;
inline constexpr std::int32_t kStyleIndex1 = 10;
inline constexpr std::int32_t kStyleIndex9 = 18;
inline constexpr std::int32_t kStyleToc1 = 19;
// Each level of the table-of-contents styles indents this much further.
inline constexpr std::int32_t kTocIndentStep = 240;
inline constexpr std::int32_t kStyleToc9 = 27;
inline constexpr std::int32_t kStyleNormalIndent = 28;
inline constexpr std::int32_t kStyleFootnoteText = 29;
inline constexpr std::int32_t kStyleHeader = 31;
inline constexpr std::int32_t kStyleFooter = 32;
inline constexpr std::int32_t kStyleIndexHeading = 33;
inline constexpr std::int32_t kStyleEndnoteText = 43;
inline constexpr std::int32_t kStyleMacroText = 45;
inline constexpr std::int32_t kStyleToaHeading = 46;
inline constexpr std::int32_t kStyleTocTitle = 91;

// Options of ResolveStyleFormat.
enum TResolveStyleOption : unsigned {
  kResolveFromUndefined = 1u << 0,  // start from all-undefined formats, not the defaults
  kResolveKeepLanguage = 1u << 1,   // keep slot 22 instead of leaving it undefined
  kResolveListIndents = 1u << 2,    // a style linking a list takes the indents of its level
};

// What resolving a style needs of the list definitions, which the document
// model owns.
class IListLevelFormats {
 public:
  virtual ~IListLevelFormats() = default;
  // The paragraph format of the list's effective level (level 0 of a
  // single-level list); nullptr when the reference names no live list.
  virtual const TParFormat* LevelParFormat(std::int32_t listRef, int level) const = 0;
};

// What describing a style needs of the format-description routine and of the
// hot-key texts, both owned by later subsystems.
struct TStyleDescriptionServices {
  // (character format, paragraph format, separator, flags) -> UTF-8 text.
  std::function<std::string(const TFontFormat*, const TParFormat*, std::string_view, unsigned)>
      describeFormat;
  std::function<std::string(std::int32_t hotKey)> hotKeyText;
};

// The undo record of a style-list change: told which styles an import changed.
class IStyleListUndoInfo {
 public:
  virtual ~IStyleListUndoInfo() = default;
  // Records the style and every style based on it, directly or through a chain.
  virtual void AddStyleFamily(int styleIndex) = 0;
};

class TStyle {
 public:
  TStyle(const TStyle&) = delete;
  TStyle& operator=(const TStyle&) = delete;

  TStyleList& List() const { return *list; }
  // Position in the owning list (paragraph attribute 15).
  int Index() const;

  std::int32_t fileNumber = -1;  // number in the file it was read from
  std::int32_t identifier = -1;  // built-in style identifier, -1 for a user style
  std::u16string name;           // as stored in files
  std::u16string displayName;    // as shown (localized for built-in styles)
  std::int32_t basedOn = -1;     // base style index in the same list, -1 none
  // Style of a paragraph typed after one of this style; -1 until the style is
  // added stands for the style itself.
  std::int32_t nextStyle = -1;
  std::int32_t hotKey = 0;  // 0 none

  // Carried for the file readers and the style commands, which give them meaning.
  std::u16string readIdentifier;
  std::u16string readBasedOn;
  std::u16string readNext;
  std::int32_t mark = 0;

  std::uint8_t characterStyle = 0;  // 1 for a character style
  TFontFormat charFormat;           // slots the style sets; others undefined
  TParFormat parFormat;             // attributes the style sets; 15 is the style's index
  std::int32_t workingIndex = -1;

  // Copies identifier, names, links, hot key and both formats; not the list,
  // the file number, the character-style flag or the working members.
  void Assign(const TStyle& source);
  // Writers store these built-in names in lower case.
  bool HasLowerCaseName() const;
  bool HasList() const;
  // The style's formats in words, after its base's display name when asked,
  // followed by its hot key.
  std::string Describe(bool withBase, const TStyleDescriptionServices& services) const;

 private:
  friend class TStyleList;
  explicit TStyle(TStyleList& owner);

  TStyleList* list;
};

// A built-in heading: identifiers 1..9.
bool HasOutlineLevel(const TStyle& style);

// The effective formats of a style: its based-on chain applied from the root
// down. A chain that runs into a cycle stops there. `lists` is needed only
// with kResolveListIndents for a style that links a list.
void ResolveStyleFormat(const TStyle& style, TFontFormat* charFormat, TParFormat* parFormat,
                        unsigned options, const IListLevelFormats* lists = nullptr);

// ResolveStyleFormat for many styles of one list that does not change
// meanwhile: each style's chain is merged once and kept, so resolving every
// style of a long based-on chain stays linear.
class TStyleResolver {
 public:
  TStyleResolver(const TStyleList& list, unsigned options,
                 const IListLevelFormats* lists = nullptr);
  void Resolve(const TStyle& style, TFontFormat* charFormat, TParFormat* parFormat);

 private:
  struct TChain {
    enum : std::uint8_t { kUnknown, kOnPath, kMerged, kCyclic } state = kUnknown;
    TFontFormat chars;
    TParFormat pars;
  };
  const TChain* ChainOf(int index);

  const TStyleList& list_;
  unsigned options_;
  const IListLevelFormats* lists_;
  std::vector<TChain> chains_;
};

class TImportStylesInfo;

struct TStyleCaption {
  std::u16string caption;
  int index;
};

class TStyleList {
 public:
  explicit TStyleList(TDoc* owner = nullptr) : document(owner) {}
  TStyleList(const TStyleList&) = delete;
  TStyleList& operator=(const TStyleList&) = delete;

  TDoc* Document() const { return document; }
  void SetDocument(TDoc* owner) { document = owner; }

  int Count() const { return static_cast<int>(styles.size()); }
  // Throws EInternalError outside 0..Count()-1.
  TStyle& operator[](int index);
  const TStyle& operator[](int index) const;

  // A style of this list, a copy of the source (Assign, and the same kind of
  // style) or new; not yet in the list.
  std::unique_ptr<TStyle> NewStyle(const TStyle* source = nullptr);
  // Appends a style made by this list's NewStyle, giving it its index. A list
  // holds at most limits::kMaxStyles styles; readers of outside input stop
  // there, since one more is an EInternalError.
  TStyle& Add(std::unique_ptr<TStyle> style);
  TStyle& AddNewStyle(const TStyle* source = nullptr);
  // Replaces the styles by copies of the source's, in order.
  void Assign(const TStyleList& source);

  // Lookups answer the last match, -1 when none. Names and display names are
  // compared ignoring case.
  int IndexOfName(std::u16string_view text) const;
  int IndexOfCaption(std::u16string_view text) const;
  int FindStyle(std::u16string_view text) const;  // by name, else by display name
  int IndexOfId(std::int32_t identifier) const;
  int IndexOfHotKey(std::int32_t hotKey) const;
  int IndexOfListStyle(std::int32_t listRef, int level) const;

  // Appends the base, its base, ...; stops at a cycle.
  void GetBaseChain(int index, std::vector<int>& chain) const;
  // Styles based on the style (and, recursive, on those), appended to `derived`.
  void GetDerived(int index, std::vector<int>& derived, bool recursive) const;
  std::vector<int> GetDerived(int index, bool recursive) const;
  // False for the style itself, its current base and the styles derived from it.
  bool IsValidNewBase(int index, int candidate) const;
  // Every display name with its index, from the last style to the first.
  std::vector<TStyleCaption> GetCaptions() const;

  // Removes a style: styles based on it take its base, links are renumbered,
  // links to it as next style point to the linking style itself. Paragraph
  // formats of the document that name styles are the caller's to renumber.
  void DeleteStyle(int index);
  // The first "Style n" that FindStyle does not find.
  std::u16string NewStyleName() const;
  // Gives new names to styles whose name is empty or taken by an earlier
  // style, and clears a hot key that an earlier style already uses.
  void FixDuplicateNames();

  // Imports the info's pending styles with their bases and next styles. With
  // `ask` the user confirms each replacement, on a copy that is committed only
  // if the import is not cancelled. True when something changed.
  bool ImportStyles(TImportStylesInfo& info, IStyleListUndoInfo* undo, bool ask);
  // Brings in the built-in "Normal" style unless the list starts with it.
  void AddDefaultStyles();

  // Reads "name, level, name, level, ..." into one level (1..9, 0 none) per
  // style; true when any level was stored.
  bool ParseTOCStyleLevels(std::u16string_view text, std::vector<int>& levels) const;

 private:
  void Renumber();

  TDoc* document;
  std::vector<std::unique_ptr<TStyle>> styles;
};

class TImportStylesInfo {
 public:
  static constexpr std::uint32_t kReplaceSameName = 1u << 0;

  explicit TImportStylesInfo(const TStyleList& sourceList) : source(&sourceList) {}

  std::uint32_t options = 0;
  const TStyleList* source;
  std::vector<int> pending;  // source indices still to import
  std::vector<int> changed;  // target indices added or replaced
};

// The built-in styles and the naming of built-in styles in any list.
class TStyleManager {
 public:
  TStyleManager();
  TStyleManager(const TStyleManager&) = delete;
  TStyleManager& operator=(const TStyleManager&) = delete;

  const TStyleList& Styles() const { return builtins; }

  // Gives styles with a built-in name (canonical or localized, any case) their
  // identifier, canonical name and localized display name; others become user
  // styles. Does nothing while names are kept.
  void TranslateStyleNames(TStyleList& list) const;
  void SetKeepNames(bool keep) { keepNames = keep; }
  bool KeepNames() const { return keepNames; }
  // Normal takes the default font of the moment: the list is built once,
  // and the default font may be set only after that.
  void FollowDefaultFont();

 private:
  TStyleList builtins;
  bool keepNames = false;
};

// The process-wide manager, built on first use.
TStyleManager& StyleManager();

}  // namespace qm
