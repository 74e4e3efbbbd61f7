// The names of Office Open XML word-processing documents: the content types
// and relationship types of a package, and two sorted tables that turn a
// "w:" element or attribute name and an attribute value keyword into a small
// number, so that readers branch on numbers instead of comparing strings.
// The DOCX reader, the DOCX writer, the ODT reader and format detection share
// them; the numbers are fixed, since code switches on them.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// "application/vnd.openxmlformats-officedocument.wordprocessingml." + suffix
// + "+xml" ("document.main", "styles", "numbering", "header").
std::string OoxmlContentType(std::string_view suffix);
// "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
// suffix ("officeDocument", "image", "header").
std::string OoxmlRelationshipUri(std::string_view suffix);

// Numbers of the "w:" element and attribute names, in ascending byte order
// of the names (upper case before lower case): kWP is "w:p", kWPPr "w:pPr".
enum TDocxElement : int {
  kWUnknown = 0,
  kWAutoHyphenation = 1,
  kWB,
  kWBookmarkEnd,
  kWBookmarkStart,
  kWBr,
  kWCaps,
  kWCol,
  kWColor,
  kWCols,
  kWContextualSpacing,
  kWDefaultTabStop,
  kWDoNotHyphenateCaps,
  kWDocDefaults,
  kWDrawing,
  kWDstrike,
  kWEmboss,
  kWEndnotePr,
  kWEndnoteRef,
  kWEndnoteReference,
  kWEvenAndOddHeaders,
  kWFldChar,
  kWFldSimple,
  kWFooterReference,
  kWFootnotePr,
  kWFootnoteRef,
  kWFootnoteReference,
  kWFramePr,
  kWHeaderReference,
  kWHighlight,
  kWHyperlink,
  kWHyphenationZone,
  kWI,
  kWImprint,
  kWInd,
  kWInstrText,
  kWIsLgl,
  kWJc,
  kWKeepLines,
  kWKeepNext,
  kWKern,
  kWKerning,
  kWLang,
  kWLnNumType,
  kWLvl,
  kWLvlJc,
  kWLvlPicBulletId,
  kWLvlRestart,
  kWLvlText,
  kWMirrorMargins,
  kWNoBreakHyphen,
  kWNoEndnote,
  kWNoProof,
  kWNumFmt,
  kWNumPr,
  kWNumRestart,
  kWNumStart,
  kWNumStyleLink,
  kWObject,
  kWOutline,
  kWOutlineLvl,
  kWP,
  kWPBdr,
  kWPPr,
  kWPStyle,
  kWPageBreakBefore,
  kWPgMar,
  kWPgNum,
  kWPgNumType,
  kWPgSz,
  kWPict,
  kWPos,
  kWPosition,
  kWPtab,
  kWR,
  kWRFonts,
  kWRPr,
  kWRStyle,
  kWSectPr,
  kWShadow,
  kWShd,
  kWSmallCaps,
  kWSoftHyphen,
  kWSpacing,
  kWStart,
  kWStrike,
  kWStyle,
  kWSuff,
  kWSuppressAutoHyphens,
  kWSuppressLineNumbers,
  kWSym,
  kWSz,
  kWT,
  kWTab,
  kWTabs,
  kWTbl,
  kWTc,
  kWTitlePg,
  kWTr,
  kWTrPr,
  kWType,
  kWU,
  kWVertAlign,
  kWW,
  kWWidowControl,
  kWZoom,
};
inline constexpr int kDocxElementCount = kWZoom;

// Numbers of the attribute value keywords, in ascending byte order.
enum TDocxKeyword : int {
  kKwUnknown = 0,
  kKwBar = 1,
  kKwBegin,
  kKwBeneathText,
  kKwBestFit,
  kKwBoth,
  kKwBullet,
  kKwCardinalText,
  kKwCenter,
  kKwCharacter,
  kKwChicago,
  kKwClear,
  kKwColumn,
  kKwContinuous,
  kKwDecimal,
  kKwDecimalZero,
  kKwDefault,
  kKwDocEnd,
  kKwDot,
  kKwEachPage,
  kKwEachSect,
  kKwEnd,
  kKwEven,
  kKwEvenPage,
  kKwFirst,
  kKwFullPage,
  kKwHeavy,
  kKwHyphen,
  kKwLeft,
  kKwLowerLetter,
  kKwLowerRoman,
  kKwMiddleDot,
  kKwNone,
  kKwNothing,
  kKwNumbering,
  kKwOddPage,
  kKwOrdinal,
  kKwOrdinalText,
  kKwPage,
  kKwPageBottom,
  kKwParagraph,
  kKwRight,
  kKwSectEnd,
  kKwSeparate,
  kKwSpace,
  kKwSubscript,
  kKwSuperscript,
  kKwTextFit,
  kKwTextWrapping,
  kKwUnderscore,
  kKwUpperLetter,
  kKwUpperRoman,
};
inline constexpr int kDocxKeywordCount = kKwUpperRoman;

// The number of a qualified name ("w:pPr"), 0 when it is not in the table:
// the name must begin with "w:" and continue with a letter "a".."z";
// compared whole and case-sensitively.
int DocxElementIndex(std::string_view qualifiedName);
// The number of a value keyword ("upperRoman"), 0 when it is not one.
int DocxKeywordIndex(std::string_view text);
// The names by number, without the prefix; empty outside the tables.
std::string_view DocxElementName(int number);
std::string_view DocxKeywordName(int number);

}  // namespace qm
