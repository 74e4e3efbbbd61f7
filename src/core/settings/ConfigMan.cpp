// The configuration manager: the key tables of every section and the steps
// that loading and saving take around them.
#include "core/settings/ConfigMan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ColorModes.h"
#include "core/CommandLine.h"
#include "core/Environment.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Languages.h"
#include "core/text/NumberText.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/Sounds.h"
#include "core/TextLocalization.h"
#include "platform/base/Locale.h"
#include "resources/UiTexts.h"

namespace qm {
namespace {

using enum TKeyKind;
using enum TWriteRule;

// ---- Row builders: each gives the row of one key in table order ----

template <class R, class F>
TKeyRow<R> Int(std::string_view key, std::int32_t minimum, std::int32_t maximum, std::int32_t def,
               TWriteRule rule, F R::*field) {
  // The section is left empty here because InSection stamps it on the whole table afterwards. A
  // row built outside InSection would therefore belong to no section.
  return {{{}, key, kInt, minimum, maximum, def, rule}, field};
}
// A whole 32-bit value. The two zeros fill the bound fields and are no range for this kind:
// defaults such as 0x250139F0 in the General table lie far outside them. A number that needs a
// range takes an Int row instead.
template <class R>
TKeyRow<R> Word(std::string_view key, std::int32_t def, TWriteRule rule, std::int32_t R::*field) {
  return {{{}, key, kWord, 0, 0, def, rule}, field};
}
// The write rule is fixed at kIfDifferent and the default is held as 1 or 0, so a switch that is
// on by default, such as "Maximize", is written once it has been turned off.
template <class R>
TKeyRow<R> Bool(std::string_view key, bool def, bool R::*field) {
  return {{{}, key, kBool, 0, 1, def ? 1 : 0, kIfDifferent}, field};
}
// Up to four small values in one key. Minimum, maximum and default are packed one byte per value,
// the lowest byte for element 0. The view rows show it: the maximum 0x01030101 gives element 2 a
// top of 3, which is the scroll-bar value that SetViewSwitches masks with 3. Keep each default
// byte between the bytes at the same place in the two bounds.
template <class R>
TKeyRow<R> Bytes(std::string_view key, std::uint8_t count, std::uint32_t minimum,
                 std::uint32_t maximum, std::uint32_t def, TOptionBytes R::*field) {
  return {{{},
           key,
           kBytes,
           static_cast<std::int32_t>(minimum),
           static_cast<std::int32_t>(maximum),
           static_cast<std::int32_t>(def),
           kIfDifferent,
           {},
           count},
          field};
}
// The numeric bounds and default are zero because the default is text and goes into the field
// after the rule. The member type F varies with the kind: kText rows point at narrow strings,
// kWide rows at UTF-16 ones, so kind and member have to be changed together.
template <class R, class F>
TKeyRow<R> Text(std::string_view key, TKeyKind kind, std::string_view def, TWriteRule rule,
                F R::*field) {
  return {{{}, key, kind, 0, 0, 0, rule, def}, field};
}
// A key that no single member can hold. The row has no field and its rule leaves writing to the
// owner: the callback given to LoadKeys and SaveKeys must handle it. The name may be a pattern for
// several keys, as "EbookMarg%c" stands for four, so it cannot be passed to the store as it is.
template <class R>
TKeyRow<R> Special(std::string_view key) {
  return {{{}, key, kSpecial, 0, 0, 0, TWriteRule::kByOwner}, std::monostate{}};
}

// Takes the table by value, stamps the section name into each row and hands the table back, so
// that the name is spelled once per table. It must match the name given to OpenSection before the
// table is loaded or saved.
template <class R>
std::vector<TKeyRow<R>> InSection(std::string_view section, std::vector<TKeyRow<R>> rows) {
  for (TKeyRow<R>& row : rows) row.info.section = section;
  return rows;
}

// The double bar separates list items in the stored form; the kList and kWideList rows use it, and
// BarsToCRLF turns it into line ends for the raw lists read in LoadEarly.
constexpr std::string_view kFavouriteFontsDefault = "Arial||Calibri||Times New Roman||Verdana";
// RTF shape properties, each a name and value pair. The fill colour 8421504 is 0x808080, a middle
// grey with equal red, green and blue.
constexpr std::string_view kHorizontalLineDefault =
    "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}";
// Used twice: as the default of the "FileExts" row and again in LoadLaterSections, which puts it
// back when the loaded list turns out empty.
constexpr std::string_view kAutocorrectExtensionsDefault =
    "avi||bmp||cod||css||dat||dll||doc||docx||emf||exe||gif||htm||html||ini||jpeg||jpg||js||lnk||"
    "log||mp3||mpeg||mpg||pdf||php||png||rtf||tmp||txt||wav||wmf||wmv||wri||xls||xml||zip";

using G = TGeneralOptions;
// The table is a function-local static, so it is built at the first call and shared from then on,
// whatever the start-up order of other globals. Each Special row needs a branch in both
// LoadGeneral and SaveGeneral. A few keys, such as "FlagsDOff" and "SymbolHotKeys", are also read
// ahead of the table by LoadEarly, so a change to their form has to be made there too.
const std::vector<TKeyRow<G>>& GeneralRows() {
  static const std::vector<TKeyRow<G>> rows = InSection<G>(
      "General",
      {
          Special<G>("RunCount"),
          Word<G>("Flags", 0x250139F0, kAlways, &G::flags),
          Word<G>("FlagsDOn", 0x7FFFFFFF, kIfDifferent, &G::flagsDefaultOn),
          Word<G>("FlagsDOff", 0, kIfNonZero, &G::flagsDefaultOff),
          Text<G>("UI_Lang", kText, "", kIfSet, &G::interfaceLanguage),
          Special<G>("LastRunVer"),
          Bytes<G>("ODlgData", 4, 0, 0x5F5F0303, 0x4B4B0201, &G::openDialog),
          Text<G>("FavSubfolder", kWide, "", kIfSet, &G::favouritesSubfolder),
          Special<G>("SaveSelAsFmt"),
          Bytes<G>("OSDlgData", 4, 0x01010101, 0x0A080909, 0x03010808, &G::fileDialogs),
          Text<G>("SavePicTmplt", kText, "Img%s%s", kIfDifferent, &G::pictureNameTemplate),
          Text<G>("DocTemplate", kWide, "", kIfSet, &G::documentTemplate),
          Text<G>("ImportStylesFile", kPath, "", kIfSet, &G::styleImportFile),
          Bytes<G>("CBCats", 2, 0, 0xFFFF, 0xFFFF, &G::boardCategories),
          Special<G>("InsSymbol_Font"),
          Int<G>("InsSymbol_Char", 32, 65535, 32, kIfDifferent, &G::symbolChar),
          Int<G>("FntScale", 1, 1000, 200, kIfDifferent, &G::fontScale),
          Word<G>("HiliteCol", 0x00FFFF, kIfDifferent, &G::highlightColor),
          Word<G>("FontCol", 0x0000FF, kIfDifferent, &G::fontColor),
          Text<G>("INDEX_Instr", kWide, "INDEX", kIfDifferent, &G::indexInstruction),
          Int<G>("DefBulList", 0, 0x7FFFFFFF, 0, kIfNonZero, &G::defaultBulletList),
          Int<G>("DefNumList", 0, 0x7FFFFFFF, 0, kIfNonZero, &G::defaultNumberList),
          Int<G>("DefOutlList", 0, 0x7FFFFFFF, 0, kIfNonZero, &G::defaultOutlineList),
          Text<G>("LastBulPic", kPath, "", kIfSet, &G::lastBulletPicture),
          Bool<G>("NoteKind", false, &G::noteKindEndnote),
          Text<G>("Ftn_CustomMarkFont", kWide, "Wingdings", kIfDifferent, &G::noteMarkFont),
          Int<G>("Ftn_CustMarkSymb", 32, 65535, 61569, kIfDifferent, &G::noteMarkSymbol),
          Int<G>("SideBySide_Zoom", 10, 500, 100, kIfDifferent, &G::sideBySideZoom),
          Int<G>("SideBySide_ZoomKind", 0, 4, 2, kIfDifferent, &G::sideBySideZoomKind),
          Int<G>("NavObjType", 0, 12, 4, kIfDifferent, &G::navigationObjectType),
          Bytes<G>("TblData", 3, 0x010101, 0x3F3F3F, 0x010205, &G::tableData),
          Int<G>("InsTableRows", 1, 16384, 5, kIfDifferent, &G::insertTableRows),
          Int<G>("TableToText_CellSep", 0, 65535, 2, kIfDifferent, &G::cellSeparator),
          Int<G>("WritingTarget", 10, 1000000, 500, kIfDifferent, &G::writingTarget),
          Int<G>("WritingTargetType", 0, 2, 2, kIfDifferent, &G::writingTargetType),
          Text<G>("HRProps", kText, kHorizontalLineDefault, kIfDifferent,
                  &G::horizontalLineProperties),
          Special<G>("DropCapProps"),
          Text<G>("DropCapFont", kWide, "", kIfSet, &G::dropCapFont),
          Text<G>("SavedSearches", kText, "", kIfSet, &G::savedSearches),
          Text<G>("BFR", kWideList, "", kIfSet, &G::batchNames),
          Special<G>("Measurements"),
          Int<G>("Histories", 0, 30, 10, kIfDifferent, &G::historyLength),
          Special<G>("FontSizes"),
          Special<G>("UsrName"),
          Int<G>("SCFlags", 0, 65535, 0x01F0, kIfDifferent, &G::spellcheckFlags),
          Int<G>("SCUL", 0, 0x04FFFFFF, 0x020000FF, kIfDifferent, &G::misspeltUnderline),
          Bytes<G>("InsPgNum", 3, 0, 0x010401, 0x010201, &G::insertPageNumber),
          Int<G>("TxtRender", 0, 4, 4, kIfDifferent, &G::textRendering),
          Int<G>("KAccels", 0, 2, 0, kIfDifferent, &G::keyboardAccelerators),
          Special<G>("TOC"),
          Text<G>("TocTempl", kWide, "", kIfSet, &G::tocTemplate),
          Special<G>("OptMsg"),
          Text<G>("Notif1", kList, "", kIfSet, &G::notifications1),
          Text<G>("Notif2", kList, "", kIfSet, &G::notifications2),
          Text<G>("HotKeyOverridesEx", kText, "", kAlways, &G::hotKeyOverrides),
          Special<G>("ComplexCmdHotKeys%d"),
          Text<G>("SymbolHotKeys", kList, "", kIfSet, &G::symbolHotKeys),
          Text<G>("FavFonts", kList, kFavouriteFontsDefault, kIfDifferent, &G::favouriteFonts),
          Text<G>("FavSymbols", kList, "", kIfSet, &G::favouriteSymbols),
          Special<G>("EbookMeta"),
          Special<G>("WritingData"),
          Text<G>("FormatPalette", kText, "", kIfSet, &G::formatPalette),
          Special<G>("ListGallery"),
          Text<G>("Toolbars", kText, "", kIfSet, &G::toolbars),
          Text<G>("ToolbarsClassic", kText, "", kIfSet, &G::toolbarsClassic),
          Text<G>("WebSite", kText, "", kIfSet, &G::webSite),
          Text<G>("WebSearch", kText, "", kIfSet, &G::webSearch),
      });
  return rows;
}

using D = TDefDocTemplates;
// ODT and WRI have no template row because Load does not let either become the default format for
// new documents. The plain text format is the one whose default template differs.
const std::vector<TKeyRow<D>>& TemplateRows() {
  static const std::vector<TKeyRow<D>> rows = InSection<D>(
      "DefDocTemplates", {
                             Special<D>("DefDocFmt"),
                             Text<D>("Template_RTF", kWide, "Normal.rtf", kIfDifferent, &D::rtf),
                             Text<D>("Template_DOC", kWide, "Normal.rtf", kIfDifferent, &D::doc),
                             Text<D>("Template_DOCX", kWide, "Normal.rtf", kIfDifferent, &D::docx),
                             Text<D>("Template_COD", kWide, "Normal.rtf", kIfDifferent, &D::cod),
                             Text<D>("Template_TXT", kWide, "Plain.rtf", kIfDifferent, &D::txt),
                         });
  return rows;
}

using E = TEnvelopeOptions;
// No Special row here, so the table is loaded and saved without a callback; adding one means
// adding a callback at both calls. In "Flags" the bytes read from the low end: the default
// 0x000500 is 0, 5, 0 within the limits 1, 5, 1.
const std::vector<TKeyRow<E>>& EnvelopeRows() {
  static const std::vector<TKeyRow<E>> rows = InSection<E>(
      "Envelopes", {
                       Text<E>("LastAddrBook", kPath, "", kIfSet, &E::lastAddressBook),
                       Text<E>("LastAddr", kWide, "", kIfSet, &E::lastAddress),
                       Text<E>("CSVNames", kWideList, "", kIfSet, &E::csvNames),
                       Text<E>("CSVTemplate", kText, "", kIfSet, &E::csvTemplate),
                       Bytes<E>("Flags", 3, 0, 0x010501, 0x000500, &E::flags),
                       Text<E>("RetAddr", kWide, "", kIfSet, &E::returnAddress),
                       Int<E>("Width", 1440, 31680, 9360, kIfDifferent, &E::width),
                       Int<E>("Height", 1440, 31680, 5220, kIfDifferent, &E::height),
                       Int<E>("DA_Left", 0, 8000, 4000, kIfDifferent, &E::deliveryLeft),
                       Int<E>("DA_Top", 4000, 8000, 5000, kIfDifferent, &E::deliveryTop),
                       Int<E>("RA_Left", 0, 8000, 1000, kIfDifferent, &E::returnLeft),
                       Int<E>("RA_Top", 0, 2000, 1000, kIfDifferent, &E::returnTop),
                       Text<E>("AddrFont", kText, "", kIfSet, &E::addressStyles),
                   });
  return rows;
}

using M = TMiscOptions;
// The callbacks for this table do not look at the key, since "NewDoc_Index" is its one Special
// row. A second Special row would need a test of the key in both of them.
const std::vector<TKeyRow<M>>& NewDocRows() {
  static const std::vector<TKeyRow<M>> rows = InSection<M>(
      "NewDocParams", {
                          Bool<M>("Maximize", true, &M::maximize),
                          Special<M>("NewDoc_Index"),
                          Int<M>("ViewMode", 0, 2, 0, kIfDifferent, &M::viewMode),
                          Int<M>("ViewModeTXT", 0, 2, 2, kIfDifferent, &M::viewModeText),
                      });
  return rows;
}

// In "Ctrls" the default 0x01020000 unpacks to 0, 0, 2, 1, which ApplyViewBytes reads as both
// rulers off, scroll-bar value 2 and the status bar on.
const std::vector<TKeyRow<M>>& PreviewRows() {
  static const std::vector<TKeyRow<M>> rows = InSection<M>(
      "Preview", {
                     Int<M>("Zoom", 10, 500, 100, kIfDifferent, &M::previewZoom),
                     Int<M>("ZoomKind", 0, 4, 4, kIfDifferent, &M::previewZoomKind),
                     Bytes<M>("Ctrls", 4, 0, 0x01030101, 0x01020000, &M::previewSwitches),
                     Int<M>("MouseMode", 0, 6, 3, kIfDifferent, &M::previewMouseMode),
                 });
  return rows;
}

// The "FindCount" row stands for a whole group: its callbacks also handle "ReplaceCount" and the
// numbered entries "F0", "F1" and "R0", "R1" that the two counts announce.
const std::vector<TKeyRow<M>>& FindReplaceRows() {
  static const std::vector<TKeyRow<M>> rows = InSection<M>(
      "FindReplace", {
                         Int<M>("Size", 0, 1, 0, kIfDifferent, &M::findWindowSize),
                         Int<M>("FindTextFlags", 0, 255, 0, kIfNonZero, &M::findTextFlags),
                         Special<M>("FindCount"),
                     });
  return rows;
}

using V = TViewOptions;
// The callbacks test for "DocBarWidth" and treat any other Special key as "SpotlightH", so a third
// Special row needs its own branch in both. The tab words are bit sets or packed ids that depend
// on each other; ValidateControlBoardTabs reconciles them after the load.
const std::vector<TKeyRow<V>>& ViewRows() {
  static const std::vector<TKeyRow<V>> rows = InSection<V>(
      "View", {
                  Word<V>("Flags", 0xA326, kAlways, &V::flags),
                  Int<V>("FldShading", 0, 2, 2, kIfDifferent, &V::fieldShading),
                  Bytes<V>("Toolbars", 3, 0, 0x020102, 0x000001, &V::toolbars),
                  Bytes<V>("DocBar", 3, 0x010000, 0x050401, 0x010201, &V::documentBar),
                  Special<V>("DocBarWidth"),
                  Word<V>("SBarPanels3", 0x1FC075, kAlways, &V::statusPanels),
                  Bytes<V>("ControlBoard", 2, 0, 0x0201, 0x0001, &V::controlBoard),
                  Word<V>("CB_cx", 0, kIfNonZero, &V::controlBoardWidth),
                  Word<V>("CBTab", 0, kAlways, &V::boardTabs),
                  Word<V>("DisCBTabs", 0, kAlways, &V::disabledTabs),
                  Word<V>("CBTabs2", 0, kAlways, &V::secondPaneTabs),
                  Int<V>("DocMapLvls", 0, 8, 8, kIfDifferent, &V::documentMapLevels),
                  Int<V>("LstManType", 0, 3, 3, kIfDifferent, &V::listManagerType),
                  Word<V>("FS_GUI", 128, kIfDifferent, &V::fullScreenFlags),
                  Int<V>("DefZoom", -4, 500, 0, kIfNonZero, &V::defaultZoom),
                  Word<V>("Spotlight", 0x00C9, kIfDifferent, &V::spotlightFlags),
                  Special<V>("SpotlightH"),
                  Bytes<V>("Ctrls", 4, 0, 0x01030101, 0x01030000, &V::pageViewSwitches),
                  Bytes<V>("CtrlsTxt", 4, 0, 0x01030101, 0x01030000, &V::textViewSwitches),
              });
  return rows;
}

using T = TEditOptions;
// A table without Special rows. The caret bytes show how mixed limits pack: the default 0x01050002
// is 2, 0, 5, 1 and the maximum 0x091414FF allows 255, 20, 20 and 9 for them.
const std::vector<TKeyRow<T>>& EditRows() {
  static const std::vector<TKeyRow<T>> rows = InSection<T>(
      "Edit",
      {
          Word<T>("Flags", 0x2095BF, kAlways, &T::flags),
          Int<T>("VededOrar_SuggAddedLength", 1, 20, 2, kIfDifferent, &T::suggestionAddedLength),
          Int<T>("ColH", 0, 2, 0, kIfNonZero, &T::columnHint),
          Word<T>("ClipFmts", 0, kIfNonZero, &T::clipboardFormats),
          Int<T>("MargBellArea", 0, 15840, 720, kIfDifferent, &T::marginBellArea),
          Bytes<T>("CaretFlags", 4, 0, 0x091414FF, 0x01050002, &T::caretFlags),
          Word<T>("CaretCol", 0, kIfNonZero, &T::caretColor),
          Word<T>("CaretOvrCol", 0x0000FF, kIfDifferent, &T::overtypeCaretColor),
          Word<T>("CaretIndCol", 0x00FF00, kIfDifferent, &T::indicatorCaretColor),
          Word<T>("HLinkULine", 0, kIfNonZero, &T::hyperlinkUnderline),
          Word<T>("HLinkColor", 0xFF0000, kIfDifferent, &T::hyperlinkColor),
          Int<T>("PrefCurPos", 0, 3, 3, kIfDifferent, &T::preferredCursorPosition),
      });
  return rows;
}

using L = TLoadSaveOptions;
// Three Special rows share one callback on each side. The last, the converter command line, is
// reached by elimination and not by its name, so a new Special row must be tested for before that
// final branch.
const std::vector<TKeyRow<L>>& LoadSaveRows() {
  static const std::vector<TKeyRow<L>> rows = InSection<L>(
      "LoadSave",
      {
          Word<L>("Flags", 0x5AB3, kAlways, &L::flags),
          Text<L>("DocsToReload", kWide, "", kIfSet, &L::documentsToReload),
          Text<L>("ReloadDoc_ToActivate", kPath, "", kIfSet, &L::documentToActivate),
          Text<L>("DocWndPlacement", kList, "", kIfSet, &L::windowPlacements),
          Text<L>("Paths", kList, "", kIfSet, &L::lastFolders),
          Special<L>("BackupFolder"),
          Int<L>("Backup_MaxFiles", 0, 9, 5, kIfDifferent, &L::backupMaxFiles),
          Int<L>("Backup_MinDiff", 0, 16, 2, kIfDifferent, &L::backupMinDifference),
          Int<L>("Backup_AutoRemoveAfter", 1, 3650, 120, kIfDifferent, &L::backupRemoveAfterDays),
          Int<L>("AutoSave", 0, 120, 3, kIfDifferent, &L::autoSaveMinutes),
          Int<L>("ReuseEncPass", 0, 3, 0, kIfNonZero, &L::reusePasswords),
          Int<L>("EbookMargUnit", 0, 5, 2, kIfDifferent, &L::ebookMarginUnit),
          Special<L>("EbookMarg%c"),
          Int<L>("EbookFntSave", 0, 2, 1, kIfDifferent, &L::ebookFontSaving),
          Text<L>("EbookFntEmbedEx", kWide, "", kIfSet, &L::ebookEmbeddedFonts),
          Special<L>("kindlegen_cmdline"),
          Text<L>("Ebook_LastSavedDoc", kPath, "", kIfSet, &L::lastSavedEbook),
          Text<L>("BatConv_DestFmt", kText, "", kIfSet, &L::batchTargetFormat),
          Int<L>("TxtEncoding", -1, 11, -1, kIfDifferent, &L::textEncoding),
          Int<L>("TxtLineEnd", 0, 3, 0, kIfDifferent, &L::textLineEnd),
          Word<L>("PDF", 0x3E, kIfDifferent, &L::pdfOptions),
      });
  return rows;
}

// Loading and saving handle this table in different steps: SaveFileSections writes it after the
// file lists, while LoadLaterSections reads it before the colours.
const std::vector<TKeyRow<M>>& PrintRows() {
  static const std::vector<TKeyRow<M>> rows =
      InSection<M>("Print", {
                                Word<M>("Flags", 0x05, kAlways, &M::printFlags),
                                Text<M>("PrnDuplexInfoEx", kText, "", kIfSet, &M::duplexInfo),
                                Special<M>("BookletSize"),
                            });
  return rows;
}

// Both users of this table call LoadColorModes or SaveColorModes immediately before it and open no
// section in between. Keep each pair adjacent and in that order.
const std::vector<TKeyRow<M>>& ColorRows() {
  static const std::vector<TKeyRow<M>> rows =
      InSection<M>("ColorScheme", {
                                      Special<M>("ColPal"),
                                      Word<M>("MoreCols", 0, kIfNonZero, &M::moreColors),
                                      Special<M>("ColDlg_CustCols"),
                                  });
  return rows;
}

const std::vector<TKeyRow<M>>& AutocorrectRows() {
  static const std::vector<TKeyRow<M>> rows =
      InSection<M>("Autocorrect", {
                                      Word<M>("Flags", 0x1BFF, kIfDifferent, &M::autocorrectFlags),
                                      Word<M>("AutoBullets", 0x1F, kIfDifferent, &M::autoBullets),
                                      Text<M>("FileExts", kWideList, kAutocorrectExtensionsDefault,
                                              kIfDifferent, &M::autocorrectExtensions),
                                  });
  return rows;
}

// The cast is needed because 0x80000000 does not fit a positive 32-bit integer; the default is
// held as the same bits in the signed field.
const std::vector<TKeyRow<M>>& WebRows() {
  static const std::vector<TKeyRow<M>> rows =
      InSection<M>("SaveAsWeb", {
                                    Bool<M>("SepFldr", true, &M::webSeparateFolder),
                                    Word<M>("BkClr", static_cast<std::int32_t>(0x80000000u),
                                            kIfDifferent, &M::webBackgroundColor),
                                    Text<M>("BkImg", kPath, "", kIfSet, &M::webBackgroundPicture),
                                });
  return rows;
}

const std::vector<TKeyRow<M>>& ClipRows() {
  static const std::vector<TKeyRow<M>> rows = InSection<M>(
      "ClipLib",
      {
          Word<M>("Flags", 0x03, kAlways, &M::clipFlags),
          Text<M>("RecentClip", kPath, "", kIfSet, &M::recentClip),
          Text<M>("AddTextClip_RecentFolder", kWide, "", kIfSet, &M::recentTextClipFolder),
          Text<M>("AddGraphicClip_RecentFolder", kWide, "Images", kIfDifferent,
                  &M::recentPictureClipFolder),
      });
  return rows;
}

// "Count" is delegated: its callbacks hand the store to dateTimeFormats_, which reads and writes
// its own keys while the "DateTime" section is open.
const std::vector<TKeyRow<M>>& DateTimeRows() {
  static const std::vector<TKeyRow<M>> rows =
      InSection<M>("DateTime", {
                                   Bytes<M>("Flags", 2, 0, 0x0104, 0, &M::dateTimeFlags),
                                   Special<M>("Count"),
                               });
  return rows;
}

// "CustomData" stays hexadecimal text in the options. LoadLaterSections decodes it for the word
// data, and SaveLaterSections refreshes the text before this table is written.
const std::vector<TKeyRow<M>>& OverusedRows() {
  static const std::vector<TKeyRow<M>> rows = InSection<M>(
      "OverusedWords", {
                           Word<M>("Flags", 0x5B, kAlways, &M::overusedFlags),
                           Int<M>("MinDistance", 1, 500, 15, kIfDifferent, &M::overusedMinDistance),
                           Int<M>("SentSize", 2, 500, 25, kIfDifferent, &M::overusedSentenceSize),
                           Text<M>("CustomData", kText, "", kIfSet, &M::overusedCustomData),
                       });
  return rows;
}

// ---- Special keys ----

constexpr std::array<std::string_view, 7> kDocFormatNames = {"RTF", "DOC", "DOCX", "ODT",
                                                             "COD", "WRI", "TXT"};

// The code is the position in kDocFormatNames, so "DOCX" gives 2. The match is exact, case
// included, and an unknown name falls back to 0, which is RTF. Reordering the names would change
// the codes that Load tests by number.
std::int32_t DocFormatCode(std::string_view name) {
  for (std::size_t k = 0; k < kDocFormatNames.size(); ++k)
    if (kDocFormatNames[k] == name) return static_cast<std::int32_t>(k);
  return 0;
}

// The reverse of DocFormatCode. A code outside the table, negative ones included, is named RTF, so
// what is written can be read back as a known format.
std::string_view DocFormatName(std::int32_t code) {
  if (code < 0 || code >= static_cast<std::int32_t>(kDocFormatNames.size())) return "RTF";
  return kDocFormatNames[static_cast<std::size_t>(code)];
}

// Must stay ascending and free of duplicates: DecodeFontSizes returns its lists in that form, and
// SaveGeneral compares the current list with this one to decide whether to write it.
const std::vector<std::int32_t>& DefaultFontSizes() {
  static const std::vector<std::int32_t> sizes = {16, 18, 20, 22, 24, 28, 32, 36,
                                                  40, 44, 48, 52, 56, 72, 96, 144};
  return sizes;
}

constexpr std::array<std::uint8_t, 8> kDropCapDefault = {1, 3, 0, 0, 0, 0, 0, 0};
// The largest 32-bit value serves as both the default and the upper bound of "BookletSize", so a
// missing key means no limit and the key is left out when no limit is set.
constexpr std::int32_t kNoBookletLimit = 0x7FFFFFFF;
// The ceiling for a stored booklet size; LoadLaterSections lowers larger values to it, except
// kNoBookletLimit, which it lets through unchanged.
constexpr std::int32_t kMaxBookletSheets = 64;
// Given for 96 dots per inch and passed through ScaleToScreen before use: at 144 dots per inch the
// least width and height become 555.
constexpr int kMinWindowPixels = 370;
// A bit of the General "Flags" word. It is set in the default 0x250139F0, so the document index is
// carried over between runs unless the bit is cleared.
constexpr std::uint32_t kFlagsBitKeepsDocumentCount = 1u << 26;
// Clear in the default "Flags" value 0x250139F0, so the list gallery is not written until this bit
// is set. Loading reads the key whatever the bit says.
constexpr std::uint32_t kFlagsBitStoresListGallery = 1u << 9;
// This bit and the three after it belong to flagsDefaultOff, whose default is 0, so everything
// they suppress is written by default. It has the same number as kFlagsBitStoresListGallery but is
// tested in another word; the two must not be swapped. The bits act on saving: the loaders shown
// here do not consult them.
constexpr std::uint32_t kDOffNoFileHistories = 1u << 9;
constexpr std::uint32_t kDOffNoFolderHistories = 1u << 10;
constexpr std::uint32_t kDOffNoFindHistories = 1u << 11;
constexpr std::uint32_t kDOffNoEbookMeta = 1u << 16;
// The day number occupies the last four bytes, offsets 8 to 11. The size also goes into the
// one-byte half of the list header, so it has to stay below 256 as the encoder writes it.
constexpr int kWritingDataRecordSize = 12;
// The age at which an entry is dropped: one dated 181 days before today goes, one dated 180 days
// before stays.
constexpr int kWritingDataKeepDays = 181;
constexpr int kMaxFindHistory = 30;

// Turns the stored bytes into a list the rest can rely on: ascending, without duplicates, within
// the size limits and not empty. A missing value, or one with nothing usable in it, gives the
// default sizes. One to three bytes left over at the end are ignored.
std::vector<std::int32_t> DecodeFontSizes(const std::optional<std::vector<std::uint8_t>>& bytes) {
  std::vector<std::int32_t> sizes;
  if (bytes) {
    for (std::size_t k = 0; k + 4 <= bytes->size(); k += 4) {
      std::uint32_t value = 0;
      // Low byte first, so the loop starts at the highest: 18 00 00 00 in hexadecimal becomes 24.
      for (int b = 3; b >= 0; --b) value = value << 8 | (*bytes)[k + static_cast<std::size_t>(b)];
      sizes.push_back(static_cast<std::int32_t>(value));
    }
  }
  // Sorting has to come before std::unique, which removes equal neighbours and would miss
  // duplicates that stand apart.
  std::sort(sizes.begin(), sizes.end());
  std::erase_if(sizes,
                [](std::int32_t size) { return size < kMinFontSize || size > kMaxFontSize; });
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  if (sizes.empty()) sizes = DefaultFontSizes();
  return sizes;
}

// Writes the low byte first, the order in which DecodeFontSizes, the palette loader and
// DecodeDocDataList put values together: 24 becomes 18 00 00 00 in hexadecimal.
void AppendUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// Wraps the text as the one value of a small INI store and lets ReadBinary decode it, so there is
// one reading of hexadecimal data for both uses. The text must be a single line, since a line
// break would end the value early. Callers must be ready for an empty optional.
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text) {
  auto store = TIniFile::FromBytes("[x]\r\nv=" + std::string(text));
  store->OpenSection("x");
  return store->ReadBinary("v");
}

// ---- Per-document data lists ----

std::size_t SharedPrefix(std::string_view a, std::string_view b, std::size_t limit) {
  // Counts bytes, not characters. In UTF-8, C3 A9 and C3 A8 share one byte, but the cut would fall
  // before the continuation byte A9, so the count steps back to 0. The stepping back is why a
  // result can be smaller than the number of equal bytes.
  std::size_t n = 0;
  while (n < limit && n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  // Never split a character: the shared part ends before a continuation byte.
  while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Chosen together with kFirstSharedCode: 13 + 18 is 31, the last control code before the space. A
// larger limit would produce codes that DecodeDocDataList takes for the ordinary first character
// of a name.
constexpr std::size_t kMaxSharedNameChars = 18;
// A first byte of 13 plus n means that n bytes are taken from the previous name. The reader
// accepts 14 to 31; the encoder starts at 15, since sharing one byte saves nothing once the code
// itself is stored.
constexpr unsigned char kFirstSharedCode = 13;

// The data of a per-document list held by a document file that has gone.
bool DocumentGone(const TDocDataEntry& entry) {
  // The overload with an error code is used so that a failed query does not throw and break off
  // the save that is in progress.
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(entry.path)), error);
}

// Reads the day number from bytes 8 to 11, low byte first. A record too short to hold one gives 0,
// which SaveGeneral takes as long past and drops.
std::int32_t WritingDataDay(const TDocDataEntry& entry) {
  if (entry.data.size() < kWritingDataRecordSize) return 0;
  std::uint32_t value = 0;
  for (int b = 3; b >= 0; --b) value = value << 8 | entry.data[8 + static_cast<std::size_t>(b)];
  return static_cast<std::int32_t>(value);
}

// The cast cuts off the time of day and leaves the whole day number, the same kind of number that
// DayNumberOfDate gives.
std::int32_t Today() { return static_cast<std::int32_t>(CurrentDateTime()); }

}  // namespace

// The built-in palette after the automatic entry, as RRGGBB.
constexpr std::array<std::uint32_t, 72> kBuiltinPaletteRgb = {
    0x000000, 0x2F4F4F, 0x708090, 0x696969, 0x808080, 0xA9A9A9, 0xC0C0C0, 0xD3D3D3, 0x006400,
    0x008000, 0x008080, 0x808000, 0x20B2AA, 0x66CDAA, 0x9ACD32, 0x00FF00, 0x000080, 0x0000FF,
    0x7B68EE, 0x00BFFF, 0xADD8E6, 0x00FFFF, 0x7FFFD4, 0xE0FFFF, 0x4B0082, 0x800080, 0x9932CC,
    0xBA55D3, 0xFF00FF, 0xEE82EE, 0xDDA0DD, 0xE6E6FA, 0xC71585, 0xFF1493, 0xFF69B4, 0xFFC0CB,
    0xFF7F50, 0xFF6347, 0xFF8C00, 0xFFA500, 0x8B0000, 0xB22222, 0xDC143C, 0xFF0000, 0xE9967A,
    0xFA8072, 0xF08080, 0xFFA07A, 0x800000, 0xBC8F8F, 0xA52A2A, 0xD2691E, 0xF4A460, 0xF5DEB3,
    0xFFE4C4, 0xFFF8DC, 0xBDB76B, 0xFFD700, 0xFFFF00, 0xF0E68C, 0xFFDAB9, 0xFFE4B5, 0xFAFAD2,
    0xFFFFE0, 0xFFE4E1, 0xFFF0F5, 0xFAF0E6, 0xFFFFF0, 0xF5F5DC, 0xF0F8FF, 0xF0FFFF, 0xFFFFFF};

// Puts the automatic colour first and swaps red and blue of the others, because colours are kept
// with red in the low byte: 0xFF8C00 becomes 0x008CFF. The saving code relies on entry 0 being the
// automatic one and compares the whole list with this result.
std::vector<std::uint32_t> BuiltinPalette() {
  std::vector<std::uint32_t> palette{kAutomaticColor};
  for (std::uint32_t rgb : kBuiltinPaletteRgb)
    palette.push_back((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
  return palette;
}

// ---- Free functions ----

std::int32_t DayNumberOfDate(int year, int month, int day) {
  // Midnight is passed as the time, so the cast has no fraction to lose.
  return static_cast<std::int32_t>(DateTimeValue(year, month, day, 0, 0, 0));
}

// Reads the form EncodeDocDataList writes: for writing data a two-byte record size, then per
// document a length byte, the name and its data. Other lists carry a four-byte length before each
// block of data. One bad length makes everything after it unreadable, so any such error gives an
// empty list, not a partial one.
TDocDataList DecodeDocDataList(std::span<const std::uint8_t> bytes, bool writingData) {
  TDocDataList list;
  std::size_t pos = 0;
  std::size_t recordSize = kWritingDataRecordSize;
  auto fail = [&list]() {
    list.clear();
    return list;
  };
  if (writingData) {
    if (bytes.size() < 2) return fail();
    // The size in the header governs how far each record reaches, so a list with records of
    // another size is still walked correctly; the records are brought to the current size further
    // down.
    recordSize = bytes[0] | static_cast<std::size_t>(bytes[1]) << 8;
    pos = 2;
  }
  std::string previous;
  while (pos < bytes.size()) {
    const std::size_t nameLength = bytes[pos++];
    // The check subtracts from the size instead of adding to the position, so a huge length cannot
    // wrap around and pass. The subtraction itself cannot go below zero because the position does
    // not exceed the size at this point.
    if (nameLength > bytes.size() - pos) return fail();
    std::string name(reinterpret_cast<const char*>(bytes.data() + pos), nameLength);
    pos += nameLength;
    if (!name.empty()) {
      const auto code = static_cast<unsigned char>(name[0]);
      // For example, after the name C:\Docs\a.rtf a stored byte 21 followed by b.rtf means 21 - 13
      // = 8 shared bytes, which gives C:\Docs\b.rtf. A count longer than the previous name marks
      // the data as damaged.
      if (code >= kFirstSharedCode + 1 && code <= 31) {
        const std::size_t shared = code - kFirstSharedCode;
        if (shared > previous.size()) return fail();
        name = previous.substr(0, shared) + name.substr(1);
      }
    }
    // Kept in full but still in its portable form, before ExpandPortablePath. The encoder measures
    // shared prefixes on portable names, so remembering the expanded path would attach the wrong
    // prefix to the next entry.
    previous = name;
    TDocDataEntry entry{ExpandPortablePath(Utf8ToUtf16(name)), {}};
    std::size_t dataLength = recordSize;
    if (!writingData) {
      if (bytes.size() - pos < 4) return fail();
      dataLength = bytes[pos] | static_cast<std::size_t>(bytes[pos + 1]) << 8 |
                   static_cast<std::size_t>(bytes[pos + 2]) << 16 |
                   static_cast<std::size_t>(bytes[pos + 3]) << 24;
      pos += 4;
    }
    if (dataLength > bytes.size() - pos) return fail();
    entry.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + dataLength));
    pos += dataLength;
    // Brings each record to 12 bytes: a shorter one is padded with zeros, a longer one loses its
    // tail. WritingDataDay can then find the day at its fixed place.
    if (writingData) entry.data.resize(kWritingDataRecordSize, 0);
    list.push_back(std::move(entry));
  }
  return list;
}

// The counterpart of DecodeDocDataList; any change to the layout has to be made in both. Paths are
// stored in portable form, and a name that starts like the one before it is shortened by replacing
// the common part with one code byte.
std::vector<std::uint8_t> EncodeDocDataList(const TDocDataList& list, bool writingData) {
  std::vector<std::uint8_t> bytes;
  if (writingData) {
    bytes.push_back(kWritingDataRecordSize);
    bytes.push_back(0);
  }
  std::string previous;
  for (const TDocDataEntry& entry : list) {
    const std::string portable = Utf16ToUtf8(MakePortablePath(entry.path));
    std::string stored = portable;
    const std::size_t shared = SharedPrefix(portable, previous, kMaxSharedNameChars);
    // With 8 bytes in common the code is 21 and the remaining text follows it. The limit of 18
    // passed to SharedPrefix keeps the sum at 31 or below.
    if (shared > 1) stored = static_cast<char>(kFirstSharedCode + shared) + portable.substr(shared);
    // The length is one byte: a longer name would corrupt every entry after it.
    if (stored.size() > 0xFF) continue;
    // Set after the length check on purpose. A skipped entry is not in the output, so the reader
    // would have no such name to take a prefix from; the next entry must be measured against the
    // last one written.
    previous = portable;
    bytes.push_back(static_cast<std::uint8_t>(stored.size()));
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    if (writingData) {
      // A copy is padded or cut to 12 bytes, because writing data carries no length per entry and
      // a record of another size would shift all that follow. The caller's entry stays as it was.
      std::vector<std::uint8_t> record = entry.data;
      record.resize(kWritingDataRecordSize, 0);
      bytes.insert(bytes.end(), record.begin(), record.end());
    } else {
      AppendUint32(bytes, static_cast<std::uint32_t>(entry.data.size()));
      bytes.insert(bytes.end(), entry.data.begin(), entry.data.end());
    }
  }
  return bytes;
}

std::u16string JoinDocumentsToReload(const std::vector<TReopenDocument>& documents) {
  std::u16string joined;
  for (const TReopenDocument& document : documents) {
    const std::u16string portable = MakePortablePath(document.path);
    if (portable.find(u';') != std::u16string::npos) continue;
    if (!joined.empty()) joined += u';';
    joined += portable;
    if (document.readOnly) joined += u"!r";
  }
  return joined;
}

// Five fields per window, each followed by a double bar, the last one too:
// a.rtf||0||0||800||600||. A name containing the separator would shift the fields after it, and so
// would one ending in a single bar, whose bar would merge with the separator; both are left out.
std::string JoinWindowPlacements(const std::vector<TDocWindowPlace>& places) {
  std::string joined;
  for (const TDocWindowPlace& place : places) {
    const std::string name = Utf16ToUtf8(place.fileName);
    if (name.find("||") != std::string::npos || name.ends_with('|')) continue;
    const TScreenRect& r = place.rect;
    joined += name + "||" + std::to_string(r.left) + "||" + std::to_string(r.top) + "||" +
              std::to_string(r.right) + "||" + std::to_string(r.bottom) + "||";
  }
  return joined;
}

// Appended to the window keys, as in "cx_1920x1080". Each resolution thus keeps its own placement,
// and one not met before starts from the defaults.
std::string ResolutionSuffix(const TScreenInfo& screen) {
  return "_" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

// Adding 48, half of 96, rounds to the nearest pixel for positive sizes: 370 at 120 dots per inch
// is 462.5 and gives 463.
int ScaleToScreen(int pixelsAt96, const TScreenInfo& screen) {
  return (pixelsAt96 * screen.dotsPerInch + 48) / 96;
}

// The stored place is kept if it still meets a monitor after 100 pixels are taken off each side,
// so a window showing just a narrow edge counts as lost. It is then centred at about two thirds of
// the screen: on 1920 by 1080 the result is 320, 180, 1600, 900. An empty monitor list leads to
// the same result.
TScreenRect PlaceMainWindow(const TScreenRect& stored, const TScreenInfo& screen) {
  const TScreenRect shrunk{stored.left + 100, stored.top + 100, stored.right - 100,
                           stored.bottom - 100};
  for (const TScreenRect& monitor : screen.monitors)
    if (shrunk.Intersects(monitor)) return stored;
  const int dx = screen.width / 6;
  const int dy = screen.height / 6;
  return {dx, dy, dx + 4 * dx, dy + 4 * dy};
}

namespace {

// Settings hold stored ids while the code works with positions in kBoardTabStoredIds. An unknown
// id gives position 0, so the result can be used as an index without a further check.
int BoardTabOfStoredId(int id) {
  for (std::size_t tab = 0; tab < kBoardTabStoredIds.size(); ++tab)
    if (kBoardTabStoredIds[tab] == id) return static_cast<int>(tab);
  return 0;
}

// The bit number is the stored id of the tab, not its position. The tab must be a valid position,
// as the table is indexed unchecked; the cast makes the shift work on unsigned bits.
bool TabInSet(std::int32_t set, int tab) {
  return (static_cast<std::uint32_t>(set) >> kBoardTabStoredIds[static_cast<std::size_t>(tab)] &
          1u) != 0;
}

// Returns the changed set and leaves the argument alone, so the caller has to assign the result
// back.
std::int32_t WithTab(std::int32_t set, int tab, bool in) {
  const std::uint32_t bit = 1u << kBoardTabStoredIds[static_cast<std::size_t>(tab)];
  const auto bits = static_cast<std::uint32_t>(set);
  return static_cast<std::int32_t>(in ? bits | bit : bits & ~bit);
}

// The highest-numbered tab for which `wanted` holds; -1 when none.
int HighestTab(const std::function<bool(int)>& wanted) {
  for (int tab = static_cast<int>(kBoardTabStoredIds.size()) - 1; tab >= 0; --tab)
    if (wanted(tab)) return tab;
  return -1;
}

// The value of controlBoard[1] for a board split in two panes; it is also the maximum that the
// "ControlBoard" row allows for that byte.
constexpr std::uint8_t kBoardSplit = 2;

}  // namespace

// Makes the stored tab settings agree with one another: at least one tab is on, the current one is
// on, and the second pane holds enabled tabs other than the current. It runs after the whole View
// section is loaded, because it weighs several keys against each other.
void ValidateControlBoardTabs(TViewOptions& view) {
  const int tabCount = static_cast<int>(kBoardTabStoredIds.size());
  const auto isOn = [&view](int tab) { return !TabInSet(view.disabledTabs, tab); };
  // If all tabs are off, tab 0 is turned on. Without it HighestTab could return -1 for the current
  // tab, and the table lookup at the end would run out of bounds. The lambda refers to the view
  // itself, so it sees the change at once.
  if (HighestTab(isOn) < 0) view.disabledTabs = WithTab(view.disabledTabs, 0, false);
  const auto tabs = static_cast<std::uint32_t>(view.boardTabs);
  // The low 16 bits hold the id of the current tab and the high 16 bits that of the second pane's
  // tab.
  int current = BoardTabOfStoredId(static_cast<int>(tabs & 0xFFFF));
  int second = BoardTabOfStoredId(static_cast<int>(tabs >> 16));
  if (!isOn(current)) current = HighestTab(isOn);
  if (view.controlBoard[1] != kBoardSplit) {
    view.secondPaneTabs = 0;
  } else {
    for (int tab = 0; tab < tabCount; ++tab)
      if (!isOn(tab) || tab == current)
        view.secondPaneTabs = WithTab(view.secondPaneTabs, tab, false);
    const auto inSecond = [&view](int tab) { return TabInSet(view.secondPaneTabs, tab); };
    // Removing disabled tabs and the current one may have emptied the second pane. The split is
    // then taken back, since there would be nothing to show in it.
    if (HighestTab(inSecond) < 0) {
      view.controlBoard[1] = 0;
    } else if (!inSecond(second)) {
      second = HighestTab(inSecond);
    }
  }
  // Packs the ids again in the layout unpacked above. The high half is filled even when the board
  // is not split; IsControlBoardTabShown ignores it in that case.
  view.boardTabs = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(kBoardTabStoredIds[static_cast<std::size_t>(current)]) |
      static_cast<std::uint32_t>(kBoardTabStoredIds[static_cast<std::size_t>(second)]) << 16);
}

// A tab is shown as the current one or, with the board split, as the second pane's. An unknown
// stored id counts as tab 0, just as in ValidateControlBoardTabs, so both agree on what is
// current.
bool IsControlBoardTabShown(const TViewOptions& view, int tab) {
  const auto tabs = static_cast<std::uint32_t>(view.boardTabs);
  if (BoardTabOfStoredId(static_cast<int>(tabs & 0xFFFF)) == tab) return true;
  return view.controlBoard[1] == kBoardSplit &&
         BoardTabOfStoredId(static_cast<int>(tabs >> 16)) == tab;
}

// The title comes from UiText, so the code is built at each call and not kept as a constant.
// Reset, LoadGeneral and SaveGeneral all use it, the last to leave an unchanged code out of the
// settings.
std::u16string DefaultTOCFieldCode() {
  return u"TOC \\h \\o \"1-3\" \\u \\r2 \\e \"" + Utf8ToUtf16(UiText(kTxtTableOfContentsTitle)) +
         u"\"";
}

// The interface colours are refreshed first, so the installed callback already finds them up to
// date. The callback has to be installed before this is called.
void TConfigMan::ApplySettings() {
  RefreshGuiColors();
  Check(static_cast<bool>(applyToProgram_), "TConfigMan::ApplySettings: not installed");
  applyToProgram_();
}

void AssignOptions(const TGlobalDynamicOptions& source, TGlobalDynamicOptions& target) {
  if (&source != &target) target = source;
}

// The manager is a part of the program state, so callers get a reference to the shared instance
// and do not own it.
TConfigMan& GetConfigMan() { return ProgramState().Part<TConfigMan>(); }

// ---- The manager ----

TConfigMan::TConfigMan() { Reset(); }

// Returns a reference into the options, not a copy, so what SetViewSwitches writes through it is
// what Save later stores. Any kind other than plain text and preview uses the page record.
TOptionBytes& TConfigMan::ViewSettingsFor(TViewRecordKind kind) {
  switch (kind) {
    case TViewRecordKind::kPlainText:
      return options_.view.textViewSwitches;
    case TViewRecordKind::kPrintPreview:
      return options_.misc.previewSwitches;
    default:
      return options_.view.pageViewSwitches;
  }
}

// Fills the live switches from a record without writing anything back. Masking with 3 keeps the
// scroll-bar value within two bits whatever the record holds.
void TConfigMan::ApplyViewBytes(const TOptionBytes& record) {
  viewSwitches_ = {record[0] != 0, record[1] != 0, static_cast<std::uint8_t>(record[2] & 3),
                   record[3] != 0};
}

// Updates the live switches and the record of the kind now shown together, so the two do not drift
// apart. The record to change is picked by shownViewKind_, which must therefore be right before
// the call.
void TConfigMan::SetViewSwitches(const TViewSwitches& switches) {
  viewSwitches_ = switches;
  viewSwitches_.scrollBars &= 3;
  TOptionBytes& record = ViewSettingsFor(shownViewKind_);
  record[0] = switches.horizontalRuler ? 1 : 0;
  record[1] = switches.verticalRuler ? 1 : 0;
  record[2] = viewSwitches_.scrollBars;
  record[3] = switches.statusBar ? 1 : 0;
}

void TConfigMan::ApplyDocViewSettings(TViewRecordKind kind) {
  // The order matters: the switches of the view being left are stored while shownViewKind_ still
  // names it. With the kind changed first, they would overwrite the record of the view being
  // entered.
  SetViewSwitches(viewSwitches_);
  shownViewKind_ = kind;
  ApplyViewBytes(ViewSettingsFor(kind));
}

// Without an installed screen service the result is a default TScreenInfo, so callers that divide
// by its height have to check it first, as LoadWindowSections does.
TScreenInfo TConfigMan::Screen() const {
  return services_.screen ? services_.screen() : TScreenInfo{};
}

// Puts the options back to their defaults: the tables supply what they can and the lines below
// supply the Special keys, which have no default in a table. A new Special key usually needs a
// line here as well. The window placement, the file and folder lists and the overused-word data
// are left untouched.
void TConfigMan::Reset() {
  options_ = {};
  ResetKeys<G>(options_.general, GeneralRows());
  ResetKeys<D>(options_.templates, TemplateRows());
  ResetKeys<E>(options_.envelopes, EnvelopeRows());
  for (const auto* rows :
       {&NewDocRows(), &PreviewRows(), &FindReplaceRows(), &PrintRows(), &ColorRows(),
        &AutocorrectRows(), &WebRows(), &ClipRows(), &DateTimeRows(), &OverusedRows()})
    ResetKeys<M>(options_.misc, *rows);
  ResetKeys<V>(options_.view, ViewRows());
  shownViewKind_ = TViewRecordKind::kPage;
  // Has to follow the reset of the View rows, since it copies the page record that those rows have
  // just filled.
  ApplyViewBytes(options_.view.pageViewSwitches);
  ResetKeys<T>(options_.editing, EditRows());
  ResetKeys<L>(options_.loadSave, LoadSaveRows());
  options_.general.fontSizes = DefaultFontSizes();
  options_.general.tocFieldCode = DefaultTOCFieldCode();
  options_.general.dropCapProperties = kDropCapDefault;
  options_.misc.palette = BuiltinPalette();
  // The fill value doubles as the mark for an unused tail: SaveLaterSections trims trailing 0xFF
  // bytes and LoadLaterSections fills them in again.
  options_.misc.customColors.fill(0xFF);
  options_.misc.bookletSize = kNoBookletLimit;
  options_.loadSave.ebookMargins.fill("0.5");
  lastRunVersion_ = kProgramVersionNumber;
  ebookMeta_.clear();
  writingData_.clear();
  dateTimeFormats_.Clear();
}

// Lists the rows of the tables in the order in which Save writes them. Keys read and written
// outside the tables, such as those of "MainWnd" or "ReplaceCount", are not among them.
std::vector<TKeyInfo> TConfigMan::KeyTables() {
  std::vector<TKeyInfo> infos;
  AppendKeyInfos<G>(infos, GeneralRows());
  AppendKeyInfos<D>(infos, TemplateRows());
  AppendKeyInfos<E>(infos, EnvelopeRows());
  AppendKeyInfos<M>(infos, NewDocRows());
  AppendKeyInfos<M>(infos, PreviewRows());
  AppendKeyInfos<M>(infos, FindReplaceRows());
  AppendKeyInfos<V>(infos, ViewRows());
  AppendKeyInfos<T>(infos, EditRows());
  AppendKeyInfos<L>(infos, LoadSaveRows());
  AppendKeyInfos<M>(infos, PrintRows());
  AppendKeyInfos<M>(infos, ColorRows());
  AppendKeyInfos<M>(infos, AutocorrectRows());
  AppendKeyInfos<M>(infos, WebRows());
  AppendKeyInfos<M>(infos, ClipRows());
  AppendKeyInfos<M>(infos, DateTimeRows());
  AppendKeyInfos<M>(infos, OverusedRows());
  return infos;
}

// The encoding may be -1, which is its default, so it stays signed; the line end is limited to 0
// to 3 by its row and fits the byte.
std::pair<std::int32_t, std::uint8_t> TConfigMan::NewTextEncoding() const {
  return {options_.loadSave.textEncoding, static_cast<std::uint8_t>(options_.loadSave.textLineEnd)};
}

// Reads the few keys needed ahead of the rest. It does not reset anything itself; Load calls Reset
// first, which would otherwise wipe these values. The last-run version and the four complex
// hot-key lists are read here alone, as LoadGeneral skips their rows.
void TConfigMan::LoadEarly(TSettingsStorage& store) {
  store.OpenSection("General");
  TGeneralOptions& general = options_.general;
  general.flagsDefaultOff = store.ReadIntegerOr0("FlagsDOff");
  general.interfaceLanguage = store.ReadRaw("UI_Lang");
  lastRunVersion_ = store.ReadIntegerOr0("LastRunVer");
  // A missing version reads as 0 and is replaced by the current one, so a first run is treated
  // like a run of the same version.
  if (lastRunVersion_ == 0) lastRunVersion_ = kProgramVersionNumber;
  general.hotKeyOverrides = store.ReadRaw("HotKeyOverridesEx");
  for (int k = 0; k < 4; ++k)
    general.complexCommandHotKeys[static_cast<std::size_t>(k)] =
        BarsToCRLF(store.ReadRaw("ComplexCmdHotKeys" + std::to_string(k)));
  general.symbolHotKeys = BarsToCRLF(store.ReadRaw("SymbolHotKeys"));
}

// The order carries dependencies: Reset clears what LoadEarly then sets; the window sections look
// at the run count and flags from LoadGeneral; and the overused-word data needs the version that
// LoadEarly found.
void TConfigMan::Load() {
  TSettingsStorage& store = CurrentSettings();
  Reset();
  LoadEarly(store);
  LoadGeneral(store);
  store.OpenSection("DefDocTemplates");
  LoadKeys<D>(store, options_.templates, TemplateRows(), [&](const TKeyInfo&) {
    // New documents cannot be made in ODT or Write: those read as RTF too.
    const std::int32_t format = DocFormatCode(store.ReadString("DefDocFmt", "RTF"));
    // 3 and 5 are the positions of ODT and WRI in kDocFormatNames; if that list is reordered,
    // these numbers have to follow.
    options_.templates.defaultFormat = format == 3 || format == 5 ? 0 : format;
  });
  LoadWindowSections(store);
  LoadFileSections(store);
  LoadLaterSections(store);
  ApplyTextContrastOption(static_cast<std::uint32_t>(options_.general.flagsDefaultOn),
                          static_cast<std::uint32_t>(options_.general.flagsDefaultOff));
}

// Writes the sections in the order of KeyTables. The sound settings come last and are written just
// when a sound manager exists. Saving also changes state: outdated document data is dropped and
// long find histories are cut in memory too.
void TConfigMan::Save(TSettingsStorage& store) {
  SaveGeneral(store);
  store.OpenSection("DefDocTemplates");
  SaveKeys<D>(store, options_.templates, TemplateRows(), [&](const TKeyInfo&) {
    // Code 0 is not written because a missing key is read back as RTF, which is the same code.
    if (options_.templates.defaultFormat != 0)
      store.WriteString("DefDocFmt", DocFormatName(options_.templates.defaultFormat));
  });
  SaveWindowSections(store);
  SaveFileSections(store);
  SaveLaterSections(store);
  if (TSoundManager* sounds = SoundManager()) sounds->Settings().Save(store);
}

void TConfigMan::LoadGeneral(TSettingsStorage& store) {
  TGeneralOptions& g = options_.general;
  LoadKeys<G>(store, g, GeneralRows(), [&](const TKeyInfo& row) {
    const std::string_view key = row.key;
    if (key == "RunCount") {
      g.runCount = store.ReadIntegerOr0("RunCount");
    } else if (key == "LastRunVer") {
      // Read early, before the language pack.
    } else if (key == "SaveSelAsFmt") {
      g.saveSelectionFormat = DocFormatCode(store.ReadString("SaveSelAsFmt", "RTF"));
    } else if (key == "InsSymbol_Font") {
      g.symbolFont = store.ReadWideString("InsSymbol_Font");
    } else if (key == "DropCapProps") {
      store.ReadBinaryInto("DropCapProps", g.dropCapProperties, kDropCapDefault);
    } else if (key == "Measurements") {
      // The default -1 lies outside the allowed 0 to 4 and so tells a missing key from a stored
      // one. When the key is missing, the unit follows the locale: 0 where it is metric, else 1.
      // An installed service is asked before the platform.
      g.measurementUnit = store.ReadInteger("Measurements", 0, 4, -1);
      if (g.measurementUnit < 0)
        g.measurementUnit =
            (services_.localeIsMetric ? services_.localeIsMetric()
                                      : platform::MeasuresInMetric(platform::UserDefaultLocale()))
                ? 0
                : 1;
    } else if (key == "FontSizes") {
      g.fontSizes = DecodeFontSizes(store.ReadBinary("FontSizes"));
    } else if (key == "UsrName") {
      g.userName = store.ReadWideStringDef("UsrName", LoginUserName());
    } else if (key == "TOC") {
      g.tocFieldCode = store.ReadWideStringDef("TOC", DefaultTOCFieldCode());
    } else if (key == "OptMsg") {
      g.messageAnswers.Read(store);
    } else if (key == "ComplexCmdHotKeys%d") {
      // Read early with the other hot-key lists.
    } else if (key == "EbookMeta" || key == "WritingData") {
      const bool writing = key == "WritingData";
      // A key that is absent gives an empty list, and so does damaged data, through
      // DecodeDocDataList. The flag passed on selects the layout with fixed-size records for
      // writing data.
      const auto bytes = store.ReadBinary(key);
      (writing ? writingData_ : ebookMeta_) =
          bytes ? DecodeDocDataList(*bytes, writing) : TDocDataList{};
    } else if (key == "ListGallery") {
      g.listGallery = store.ReadRaw("ListGallery");
    }
  });
  // Forced on after loading, whatever was stored; the default 0x250139F0 has this bit clear. The
  // spelling bit below is forced in the same way, though its default 0x01F0 already contains it.
  g.flags |= 1;
  g.spellcheckFlags |= 1 << 5;
}

void TConfigMan::SaveGeneral(TSettingsStorage& store) {
  store.OpenSection("General");
  TGeneralOptions& g = options_.general;
  SaveKeys<G>(store, g, GeneralRows(), [&](const TKeyInfo& row) {
    const std::string_view key = row.key;
    if (key == "RunCount") {
      // The count in memory is not changed, so saving several times in one run still adds a single
      // run. It also means that a count of 0 during a run marks the first one.
      store.WriteInteger("RunCount", g.runCount + 1);
    } else if (key == "LastRunVer") {
      store.WriteInteger("LastRunVer", kProgramVersionNumber);
    } else if (key == "SaveSelAsFmt") {
      store.WriteString("SaveSelAsFmt", DocFormatName(g.saveSelectionFormat));
    } else if (key == "InsSymbol_Font") {
      if (!g.symbolFont.empty() && g.symbolFont != Utf8ToUtf16(kDefaultFontName))
        store.WriteWideString("InsSymbol_Font", g.symbolFont);
    } else if (key == "DropCapProps") {
      if (g.dropCapProperties != kDropCapDefault)
        store.WriteBinary("DropCapProps", g.dropCapProperties);
    } else if (key == "Measurements") {
      store.WriteInteger("Measurements", g.measurementUnit);
    } else if (key == "FontSizes") {
      // The default list is left out, so a user who has not changed it gets the built-in sizes at
      // the next load.
      if (g.fontSizes != DefaultFontSizes()) {
        std::vector<std::uint8_t> bytes;
        for (std::int32_t size : g.fontSizes) AppendUint32(bytes, static_cast<std::uint32_t>(size));
        store.WriteBinary("FontSizes", bytes);
      }
    } else if (key == "UsrName") {
      store.WriteWideString("UsrName", g.userName);
    } else if (key == "TOC") {
      store.WriteWideStringDef("TOC", g.tocFieldCode, DefaultTOCFieldCode());
    } else if (key == "OptMsg") {
      g.messageAnswers.Write(store);
    } else if (key == "ComplexCmdHotKeys%d") {
      for (int k = 0; k < 4; ++k)
        store.WriteStringIfSet("ComplexCmdHotKeys" + std::to_string(k),
                               g.complexCommandHotKeys[static_cast<std::size_t>(k)]);
    } else if (key == "EbookMeta") {
      // The return leaves just this callback; the rows after it are still saved. The metadata in
      // memory is kept, it is merely not written.
      if ((static_cast<std::uint32_t>(g.flagsDefaultOff) & kDOffNoEbookMeta) != 0) return;
      std::erase_if(ebookMeta_, DocumentGone);
      if (!ebookMeta_.empty()) store.WriteBinary("EbookMeta", EncodeDocDataList(ebookMeta_, false));
    } else if (key == "WritingData") {
      const std::int32_t today = Today();
      std::erase_if(writingData_, [today](const TDocDataEntry& entry) {
        // With today at 45000, entries dated 44819 or earlier are dropped. Entries whose document
        // no longer exists go whatever their age.
        return DocumentGone(entry) || WritingDataDay(entry) <= today - kWritingDataKeepDays;
      });
      if (!writingData_.empty())
        store.WriteBinary("WritingData", EncodeDocDataList(writingData_, true));
    } else if (key == "ListGallery") {
      if ((static_cast<std::uint32_t>(g.flags) & kFlagsBitStoresListGallery) != 0)
        store.WriteStringIfSet("ListGallery", g.listGallery);
    }
  });
}

// Reads the sections from "Envelopes" to "Edit". It needs the General options to be loaded already
// and takes the screen once, so that all scaled limits below rest on the same measurements.
void TConfigMan::LoadWindowSections(TSettingsStorage& store) {
  const TScreenInfo screen = Screen();
  store.OpenSection("Envelopes");
  LoadKeys<E>(store, options_.envelopes, EnvelopeRows());
  options_.envelopes.addressBookFolder = DataFilePath(u"Address Books");

  // The main window, its place kept per screen resolution.
  store.OpenSection("MainWnd");
  TMiscOptions& misc = options_.misc;
  int state = store.ReadInteger("State", 0, 2, 2);
  // The maximizing switch wins over any stored state and, as the state is then 2, over the other
  // switch too. The restoring switch turns a stored 1 into 0 and leaves a stored 2 alone.
  if (CommandLine().Has(kSwitchMaximized)) state = 2;
  if (state == 1 && CommandLine().Has(kSwitchRestored)) state = 0;
  misc.mainWindowState = state;
  const std::string suffix = ResolutionSuffix(screen);
  const int dx = screen.width / 6;
  const int dy = screen.height / 6;
  // The lower bound for width and height grows with the screen's dots per inch, while the defaults
  // are four sixths of the screen.
  const int minimum = ScaleToScreen(kMinWindowPixels, screen);
  const int x = store.ReadIntegerDef("x" + suffix, dx);
  const int y = store.ReadIntegerDef("y" + suffix, dy);
  const int cx = store.ReadInteger("cx" + suffix, minimum, screen.width, 4 * dx);
  const int cy = store.ReadInteger("cy" + suffix, minimum, screen.height, 4 * dy);
  mainWindow_.state = state;
  // Left and top are read without limits, which is why the rectangle goes through PlaceMainWindow:
  // it brings back a window that no longer meets any monitor.
  mainWindow_.normal = PlaceMainWindow({x, y, x + cx, y + cy}, screen);

  store.OpenSection("NewDocParams");
  LoadKeys<M>(store, misc, NewDocRows(), [&](const TKeyInfo&) {
    const bool keepsCount =
        (static_cast<std::uint32_t>(options_.general.flags) & kFlagsBitKeepsDocumentCount) != 0;
    // Unless the flag says to keep the count, numbering starts again at 1 and the stored index is
    // not read.
    misc.newDocumentIndex = keepsCount ? store.ReadInteger("NewDoc_Index", 1, 99, 1) : 1;
  });

  store.OpenSection("Preview");
  LoadKeys<M>(store, misc, PreviewRows());

  store.OpenSection("FindReplace");
  LoadKeys<M>(store, misc, FindReplaceRows(), [&](const TKeyInfo&) {
    // The counts are limited to 30 before they drive the loops below, so a damaged count cannot
    // cause a long run of reads.
    const int findCount = store.ReadInteger("FindCount", 0, kMaxFindHistory, 0);
    const int replaceCount = store.ReadInteger("ReplaceCount", 0, kMaxFindHistory, 0);
    misc.findHistory.clear();
    misc.replaceHistory.clear();
    for (int k = 0; k < findCount; ++k)
      misc.findHistory.push_back(store.ReadWideString("F" + std::to_string(k)));
    for (int k = 0; k < replaceCount; ++k)
      misc.replaceHistory.push_back(store.ReadWideString("R" + std::to_string(k)));
  });

  store.OpenSection("View");
  TViewOptions& view = options_.view;
  LoadKeys<V>(store, view, ViewRows(), [&](const TKeyInfo& row) {
    if (row.key == "DocBarWidth") {
      const int least = ScaleToScreen(60, screen);
      view.documentBarWidth =
          store.ReadInteger("DocBarWidth", least, std::max(least, screen.width / 3), 2 * least);
    } else {
      int height = store.ReadIntegerDef("SpotlightH", ScaleToScreen(72, screen));
      height = std::min(height, screen.height);
      // Heights from 1 to 15 are turned into 0; the cap to the screen height comes first, so a
      // capped value passes this test as well.
      if (height >= 1 && height <= 15) height = 0;
      view.spotlightHeight = height;
    }
  });
  // On the first run a wide screen sets bit 12. The ratio is taken in tenths: 1920 by 1080 gives
  // 17 and passes, 1280 by 1024 gives 12 and does not. The height is tested before it is divided
  // by.
  if (options_.general.runCount == 0 && screen.height > 0 && screen.width * 10 / screen.height > 14)
    view.flags |= 1 << 12;
  view.statusPanels |= 1 << 20;
  // The row's range of -4 to 500 has to let these values through, so the gap from 1 to 9 is closed
  // here by falling back to the default 0.
  if (view.defaultZoom >= 1 && view.defaultZoom <= 9) view.defaultZoom = 0;
  ValidateControlBoardTabs(view);
  // Loading starts with the page view, so the live switches are taken from its record;
  // ApplyDocViewSettings changes both when another kind is shown.
  shownViewKind_ = TViewRecordKind::kPage;
  ApplyViewBytes(view.pageViewSwitches);

  store.OpenSection("Edit");
  LoadKeys<T>(store, options_.editing, EditRows());
  // When the four low bits are all set the whole value returns to its default 0, higher bits
  // included.
  if ((options_.editing.clipboardFormats & 0x0F) == 0x0F) options_.editing.clipboardFormats = 0;
}

void TConfigMan::SaveWindowSections(TSettingsStorage& store) {
  const TScreenInfo screen = Screen();
  store.OpenSection("Envelopes");
  SaveKeys<E>(store, options_.envelopes, EnvelopeRows());

  store.OpenSection("MainWnd");
  store.WriteIntegerDef("State", mainWindow_.state, 2);
  const std::string suffix = ResolutionSuffix(screen);
  const TScreenRect& rect = mainWindow_.normal;
  // Width and height are stored instead of the right and bottom edges, as LoadWindowSections adds
  // them to the left and top again. The suffix must be formed the same way on both sides.
  store.WriteInteger("x" + suffix, rect.left);
  store.WriteInteger("y" + suffix, rect.top);
  store.WriteInteger("cx" + suffix, rect.right - rect.left);
  store.WriteInteger("cy" + suffix, rect.bottom - rect.top);

  TMiscOptions& misc = options_.misc;
  store.OpenSection("NewDocParams");
  SaveKeys<M>(store, misc, NewDocRows(),
              [&](const TKeyInfo&) { store.WriteInteger("NewDoc_Index", misc.newDocumentIndex); });
  store.OpenSection("Preview");
  SaveKeys<M>(store, misc, PreviewRows());

  store.OpenSection("FindReplace");
  SaveKeys<M>(store, misc, FindReplaceRows(), [&](const TKeyInfo&) {
    if ((static_cast<std::uint32_t>(options_.general.flagsDefaultOff) & kDOffNoFindHistories) != 0)
      return;
    const auto cut = [](std::vector<std::u16string>& list) {
      // Keeps the first 30 entries, the most that loading accepts, so the stored count and the
      // numbered keys agree.
      if (list.size() > kMaxFindHistory) list.resize(kMaxFindHistory);
    };
    cut(misc.findHistory);
    cut(misc.replaceHistory);
    store.WriteIntegerNonZero("FindCount", static_cast<std::int32_t>(misc.findHistory.size()));
    store.WriteIntegerNonZero("ReplaceCount",
                              static_cast<std::int32_t>(misc.replaceHistory.size()));
    for (std::size_t k = 0; k < misc.findHistory.size(); ++k)
      store.WriteWideString("F" + std::to_string(k), misc.findHistory[k]);
    for (std::size_t k = 0; k < misc.replaceHistory.size(); ++k)
      store.WriteWideString("R" + std::to_string(k), misc.replaceHistory[k]);
  });

  store.OpenSection("View");
  const TViewOptions& view = options_.view;
  SaveKeys<V>(store, view, ViewRows(), [&](const TKeyInfo& row) {
    if (row.key == "DocBarWidth") {
      // The default must equal the one used in loading, twice the scaled 60 pixels. If they
      // differed, a width left out here would come back as another value.
      store.WriteIntegerDef("DocBarWidth", view.documentBarWidth, 2 * ScaleToScreen(60, screen));
    } else {
      store.WriteIntegerDef("SpotlightH", view.spotlightHeight, ScaleToScreen(72, screen));
    }
  });
  store.OpenSection("Edit");
  SaveKeys<T>(store, options_.editing, EditRows());
}

// Reads "LoadSave" and then the five lists of folders and files, each under the section name that
// SaveFileSections uses for it.
void TConfigMan::LoadFileSections(TSettingsStorage& store) {
  TLoadSaveOptions& options = options_.loadSave;
  store.OpenSection("LoadSave");
  LoadKeys<L>(store, options, LoadSaveRows(), [&](const TKeyInfo& row) {
    if (row.key == "BackupFolder") {
      options.backupFolder = store.ReadPath("BackupFolder");
      // An absent folder becomes the "Backup" folder among the program's data. Saving compares
      // with the same path and leaves it out, so the default is worked out anew at each load.
      if (options.backupFolder.empty()) options.backupFolder = DataFilePath(u"Backup");
    } else if (row.key == "EbookMarg%c") {
      for (std::size_t k = 0; k < 4; ++k)
        options.ebookMargins[k] = store.ReadString(std::string("EbookMarg") + "LRTB"[k], "0.5");
    } else {
      options.converterCommandLine = store.ReadRaw("kindlegen_cmdline");
      if (options.converterCommandLine.empty()) options.converterCommandLine = "\"%1\"";
    }
  });
  docPaths_.Load("DocPaths");
  picPaths_.Load("PicPaths");
  recentDocs_.Load("RecentDocs");
  insertDocs_.Load("InsertDocs");
  insertPics_.Load("InsertPics");
}

void TConfigMan::SaveFileSections(TSettingsStorage& store) {
  const TLoadSaveOptions& options = options_.loadSave;
  store.OpenSection("LoadSave");
  SaveKeys<L>(store, options, LoadSaveRows(), [&](const TKeyInfo& row) {
    if (row.key == "BackupFolder") {
      if (options.backupFolder != DataFilePath(u"Backup"))
        store.WritePath("BackupFolder", options.backupFolder);
    } else if (row.key == "EbookMarg%c") {
      for (std::size_t k = 0; k < 4; ++k)
        store.WriteStringDef(std::string("EbookMarg") + "LRTB"[k], options.ebookMargins[k], "0.5");
    } else {
      store.WriteString("kindlegen_cmdline", options.converterCommandLine);
    }
  });
  // Folder lists and file lists are suppressed by separate bits, so either group can be left out
  // without the other.
  const auto offFlags = static_cast<std::uint32_t>(options_.general.flagsDefaultOff);
  if ((offFlags & kDOffNoFolderHistories) == 0) {
    docPaths_.Save("DocPaths", store);
    picPaths_.Save("PicPaths", store);
  }
  if ((offFlags & kDOffNoFileHistories) == 0) {
    recentDocs_.Save("RecentDocs", store);
    insertDocs_.Save("InsertDocs", store);
    insertPics_.Save("InsertPics", store);
  }
  // "Print" follows the file lists, as it does when loading.
  store.OpenSection("Print");
  SaveKeys<M>(store, options_.misc, PrintRows(), [&](const TKeyInfo&) {
    store.WriteIntegerDef("BookletSize", options_.misc.bookletSize, kNoBookletLimit);
  });
}

void TConfigMan::LoadLaterSections(TSettingsStorage& store) {
  TMiscOptions& misc = options_.misc;
  store.OpenSection("Print");
  LoadKeys<M>(store, misc, PrintRows(), [&](const TKeyInfo&) {
    std::int32_t size = store.ReadInteger("BookletSize", 4, kNoBookletLimit, kNoBookletLimit);
    // A size above 64 becomes 64, and the rest are rounded down to a multiple of four: 30 becomes
    // 28. The lower bound of 4 in the read keeps the rounding from ending at 0.
    if (size != kNoBookletLimit) size = size > kMaxBookletSheets ? kMaxBookletSheets : size / 4 * 4;
    misc.bookletSize = size;
  });

  LoadColorModes(store);
  LoadKeys<M>(store, misc, ColorRows(), [&](const TKeyInfo& row) {
    if (row.key == "ColPal") {
      const std::string value = store.ReadRaw("ColPal");
      // A value of a single character means that the palette holds the automatic colour alone;
      // SaveLaterSections writes "?" for that case.
      misc.paletteOnlyAutomatic = value.size() == 1;
      misc.palette = {kAutomaticColor};
      if (misc.paletteOnlyAutomatic) return;
      // Each colour takes eight hexadecimal digits. A length that is no multiple of eight, or text
      // that cannot be decoded, brings back the built-in palette instead of a partial one.
      const auto bytes = value.size() % 8 == 0 ? HexBytes(value) : std::nullopt;
      if (!bytes) {
        misc.palette = BuiltinPalette();
        return;
      }
      for (std::size_t k = 0; k + 4 <= bytes->size(); k += 4) {
        std::uint32_t color = 0;
        // Low byte first: FF8C0000 becomes 0x00008CFF. The automatic colour is not stored, having
        // been put in front above.
        for (int b = 3; b >= 0; --b) color = color << 8 | (*bytes)[k + static_cast<std::size_t>(b)];
        misc.palette.push_back(color);
      }
    } else {
      // Filled before reading, so that a shortened value leaves the rest at 0xFF, and a value
      // rejected below leaves the whole array at it.
      misc.customColors.fill(0xFF);
      const std::string value = store.ReadRaw("ColDlg_CustCols");
      // Two digits make one byte, so an odd length is refused, and a value longer than the array
      // is refused because the copy below does not check its bounds.
      if (value.size() % 2 != 0 || value.size() > 2 * misc.customColors.size()) return;
      if (const auto bytes = HexBytes(value))
        std::copy(bytes->begin(), bytes->end(), misc.customColors.begin());
    }
  });

  store.OpenSection("Autocorrect");
  LoadKeys<M>(store, misc, AutocorrectRows());
  if (misc.autocorrectExtensions.empty())
    misc.autocorrectExtensions = BarsToCRLFW(Utf8ToUtf16(kAutocorrectExtensionsDefault));

  store.OpenSection("SaveAsWeb");
  LoadKeys<M>(store, misc, WebRows());
  store.OpenSection("ClipLib");
  LoadKeys<M>(store, misc, ClipRows());
  misc.clipLibraryFolder = DataFilePath(u"Clip Library");
  store.OpenSection("DateTime");
  LoadKeys<M>(store, misc, DateTimeRows(), [&](const TKeyInfo&) { dateTimeFormats_.Load(store); });
  store.OpenSection("OverusedWords");
  LoadKeys<M>(store, misc, OverusedRows());
  // Undecodable text is passed on as an empty value. The version of the last run goes with it and
  // must be the one from LoadEarly, not the default set by Reset.
  overusedWords_.SetStoredValue(
      HexBytes(misc.overusedCustomData).value_or(std::vector<std::uint8_t>{}), lastRunVersion_);
}

TOverusedWordsLangData& TConfigMan::GetOverusedWordsData(std::uint32_t language) {
  // The folder is set at the first request and not at start-up; the flag keeps later requests from
  // setting it again.
  if (!overusedFolderSet_) {
    overusedWords_.SetInflectionFolder(GetProgramFolder(kSpellcheckFolder));
    overusedFolderSet_ = true;
  }
  return overusedWords_.ForLanguage(language);
}

void TConfigMan::SaveLaterSections(TSettingsStorage& store) {
  TMiscOptions& misc = options_.misc;
  LangManager().SaveHistory(store);
  SaveColorModes(store);
  SaveKeys<M>(store, misc, ColorRows(), [&](const TKeyInfo& row) {
    if (row.key == "ColPal") {
      // The one-character value is what the loader recognises as the automatic colour alone. The
      // built-in palette is not written at all, and the loop for any other starts at 1 to leave
      // out the automatic entry.
      if (misc.palette.size() <= 1) {
        store.WriteString("ColPal", "?");
      } else if (misc.palette != BuiltinPalette()) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t k = 1; k < misc.palette.size(); ++k) AppendUint32(bytes, misc.palette[k]);
        store.WriteBinary("ColPal", bytes);
      }
    } else {
      // Trailing 0xFF bytes are dropped, as loading fills them in again: if just the first four
      // bytes differ from 0xFF, four are written. An array filled with 0xFF writes no key.
      std::size_t used = misc.customColors.size();
      while (used > 0 && misc.customColors[used - 1] == 0xFF) --used;
      if (used > 0) store.WriteBinary("ColDlg_CustCols", std::span(misc.customColors.data(), used));
    }
  });
  store.OpenSection("Autocorrect");
  SaveKeys<M>(store, misc, AutocorrectRows());
  store.OpenSection("SaveAsWeb");
  SaveKeys<M>(store, misc, WebRows());
  store.OpenSection("ClipLib");
  SaveKeys<M>(store, misc, ClipRows());
  store.OpenSection("DateTime");
  SaveKeys<M>(store, misc, DateTimeRows(), [&](const TKeyInfo&) { dateTimeFormats_.Save(store); });
  store.OpenSection("OverusedWords");
  // Written back as read unless the tool asked for a language's data.
  if (overusedWords_.Parsed()) {
    // Has to come before the rows are saved, since "CustomData" is written from this text. Without
    // a stored value the text becomes empty, and the row's kIfSet rule then applies.
    const auto value = overusedWords_.StoredValue();
    misc.overusedCustomData = value ? BytesToHexText(value->data(), value->size()) : "";
  }
  SaveKeys<M>(store, misc, OverusedRows());
}
}  // namespace qm
