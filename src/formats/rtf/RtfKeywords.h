// The vocabulary of RTF as the program knows it: the sorted table of control
// words whose index is each word's identity for reader and writer alike, the
// lookup index, the scanner of a control word and its parameter, and the
// conversions between hexadecimal text and bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

inline constexpr int kRtfKeywordCount = 491;

// In ascending byte order, lower-case letters (and the digit of "private1"),
// no duplicates.
// clang-format off
inline constexpr std::array<std::string_view, kRtfKeywordCount> RtfKeywords = {
    /*   0 */ "aenddoc", "aendnotes", "aftncn", "aftnnalc", "aftnnar", "aftnnauc", "aftnnchi", "aftnnrlc", "aftnnruc", "aftnrestart",
    /*  10 */ "aftnrstcont", "aftnsep", "aftnsepc", "aftnstart", "alntblind", "alt", "annotation", "ansicpg", "atnauthor", "atnicn",
    /*  20 */ "atnid", "atnref", "atntime", "atrfend", "atrfstart", "author", "autosavedorigfmt", "autosavedorigname", "b", "bin",
    /*  30 */ "bkmkend", "bkmkstart", "blue", "brdrb", "brdrbtw", "brdrcf", "brdrdash", "brdrdashd", "brdrdashdd", "brdrdashdotstr",
    /*  40 */ "brdrdashsm", "brdrdb", "brdrdot", "brdremboss", "brdrengrave", "brdrhair", "brdrinset", "brdrl", "brdrnone", "brdroutset",
    /*  50 */ "brdrr", "brdrs", "brdrt", "brdrth", "brdrthtnlg", "brdrthtnmg", "brdrthtnsg", "brdrtnthlg", "brdrtnthmg", "brdrtnthsg",
    /*  60 */ "brdrtnthtnlg", "brdrtnthtnmg", "brdrtnthtnsg", "brdrtriple", "brdrw", "brdrwavy", "brdrwavydb", "brsp", "bullet", "buptim",
    /*  70 */ "bxe", "caps", "category", "cbpat", "cell", "cellx", "cf", "cfpat", "charscalex", "chcbpat",
    /*  80 */ "chcfpat", "chftn", "chftnsep", "chftnsepc", "chshdng", "clbrdrb", "clbrdrl", "clbrdrr", "clbrdrt", "clcbpat",
    /*  90 */ "clcfpat", "clippybank", "clpadb", "clpadfb", "clpadfl", "clpadfr", "clpadft", "clpadl", "clpadr", "clpadt",
    /* 100 */ "clrltvwdth", "clshdng", "clvertalb", "clvertalc", "clvertalt", "clvmgf", "clvmrg", "collapsedh", "colno", "colortbl",
    /* 110 */ "cols", "colsr", "colsx", "column", "colw", "comment", "company", "contextualspace", "cpg", "creatim",
    /* 120 */ "cs", "ctrl", "datafield", "deflang", "deflangcoding", "deftab", "deleted", "dn", "do", "doccomm",
    /* 130 */ "dptxbxtext", "dropcapli", "dropcapt", "ds", "dskcharnr", "dskparnr", "dxfrtext", "dy", "embo", "emdash",
    /* 140 */ "emfblip", "endash", "endnhere", "expnd", "expndtw", "f", "facingp", "falt", "fcharset", "fet",
    /* 150 */ "fi", "field", "file", "filetbl", "fldinst", "fldrslt", "fn", "fnetwork", "fontemb", "fontfile",
    /* 160 */ "fonttbl", "footer", "footerf", "footerl", "footerr", "footery", "footnote", "fs", "ftnalt", "ftnbj",
    /* 170 */ "ftncn", "ftnnalc", "ftnnar", "ftnnauc", "ftnnchi", "ftnnrlc", "ftnnruc", "ftnrestart", "ftnrstcont", "ftnrstpg",
    /* 180 */ "ftnsep", "ftnsepc", "ftnstart", "ftntj", "generator", "green", "header", "headerf", "headerl", "headerr",
    /* 190 */ "headery", "highlight", "hr", "htmautsp", "hyphauto", "hyphcaps", "hyphconsec", "hyphhotz", "hyphpar", "i",
    /* 200 */ "ilvl", "impr", "info", "intbl", "ixe", "jclisttab", "jpegblip", "jpegdata", "keep", "keepn",
    /* 210 */ "keepnoff", "keepoff", "kerning", "keycode", "keywords", "landscape", "lang", "ldblquote", "levelfollow", "leveljc",
    /* 220 */ "levellegal", "levelnfc", "levelnorestart", "levelnumbers", "levelpicture", "levelstartat", "leveltext", "lfolevel", "li", "line",
    /* 230 */ "linebetcol", "linecont", "linemod", "lineppage", "linerestart", "linestarts", "linex", "list", "listhybrid", "listid",
    /* 240 */ "listlevel", "listoverride", "listoverridecount", "listoverridestartat", "listoverridetable", "listpicture", "listsimple", "listtable", "listtext", "lndscpsxn",
    /* 250 */ "lquote", "ls", "mac", "manager", "margb", "margbsxn", "margl", "marglsxn", "margmirror", "margr",
    /* 260 */ "margrsxn", "margt", "margtsxn", "min", "mo", "nextfile", "nofchars", "nofcharsws", "nofpages", "nofwords",
    /* 270 */ "noline", "nonshppict", "nosupersub", "nowidctlpar", "objalias", "objclass", "objdata", "object", "objname", "objsect",
    /* 280 */ "objtime", "operator", "outl", "outlinelevel", "page", "pagebb", "pagebboff", "paperh", "paperw", "par",
    /* 290 */ "pard", "pghsxn", "pgncont", "pgndec", "pgnlcltr", "pgnlcrm", "pgnrestart", "pgnstarts", "pgnucltr", "pgnucrm",
    /* 300 */ "pgwsxn", "pich", "pichgoal", "picprop", "picscalex", "picscaley", "pict", "picw", "picwgoal", "plain",
    /* 310 */ "pn", "pnf", "pngblip", "pnhang", "pnindent", "pnlvl", "pnlvlblt", "pnprev", "pnseclvl", "pnstart",
    /* 320 */ "pntext", "pntxta", "pntxtb", "printim", "private1", "qc", "qj", "ql", "qr", "rdblquote",
    /* 330 */ "red", "result", "revtbl", "revtim", "ri", "row", "rquote", "rxe", "s", "sa",
    /* 340 */ "saauto", "saftnnalc", "saftnnar", "saftnnauc", "saftnnchi", "saftnnrlc", "saftnnruc", "saftnrestart", "saftnrstcont", "saftnstart",
    /* 350 */ "sb", "sbasedon", "sbauto", "sbkcol", "sbkeven", "sbknone", "sbkodd", "sbkpage", "scaps", "sec",
    /* 360 */ "sect", "sectd", "sectfullsaved", "sftnbj", "sftnnalc", "sftnnar", "sftnnauc", "sftnnchi", "sftnnrlc", "sftnnruc",
    /* 370 */ "sftnrestart", "sftnrstcont", "sftnrstpg", "sftnstart", "sftntj", "shad", "shading", "shift", "shp", "shpbottom",
    /* 380 */ "shpbottompg", "shpfhdr", "shpinst", "shpleft", "shpleftpg", "shppict", "shpright", "shprightpg", "shprslt", "shpsel",
    /* 390 */ "shptop", "shptoppg", "shptxt", "shpwr", "shpwrk", "shpz", "sl", "slmult", "sn", "snext",
    /* 400 */ "sp", "stloverrides", "strike", "striked", "stylesheet", "sub", "subject", "super", "sv", "svgdata",
    /* 410 */ "tab", "tb", "tblseltype", "tc", "template", "title", "titlepg", "tldot", "tlhyph", "tlul",
    /* 420 */ "tqc", "tqdec", "tqr", "trbrdrb", "trbrdrh", "trbrdrl", "trbrdrr", "trbrdrt", "trbrdrv", "trcbpat",
    /* 430 */ "trcfpat", "trftswidth", "trgaph", "trhdr", "trkeep", "trleft", "trowd", "trpaddb", "trpaddfb", "trpaddfl",
    /* 440 */ "trpaddfr", "trpaddft", "trpaddl", "trpaddr", "trpaddt", "trqc", "trql", "trqr", "trrh", "trshdng",
    /* 450 */ "trwwidth", "tx", "txe", "u", "uc", "ud", "ul", "ulc", "uld", "uldash",
    /* 460 */ "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulnone", "ulth", "ulthd", "ulthdash", "ulthdashd",
    /* 470 */ "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave", "up", "upr", "useltbaln", "version", "viewscale",
    /* 480 */ "viewzk", "widctlpar", "widowctrl", "wmetafile", "wrttarg", "wrttargrelto", "wrttargtype", "xe", "yr", "yxe",
    /* 490 */ "zoomtofitpage",
};
// clang-format on

// The index of a word known when the program is built; a word that is not
// in the table does not compile.
consteval int RtfKw(std::string_view word) {
  int low = 0;
  int high = kRtfKeywordCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (RtfKeywords[static_cast<std::size_t>(middle)] == word) return middle;
    if (RtfKeywords[static_cast<std::size_t>(middle)] < word) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  throw "not an RTF keyword";
}

namespace detail {
template <std::size_t N>
consteval std::array<std::int16_t, N> RtfKeywordIndices(const std::string_view (&words)[N]) {
  std::array<std::int16_t, N> indices{};
  for (std::size_t i = 0; i < N; ++i) indices[i] = static_cast<std::int16_t>(RtfKw(words[i]));
  std::sort(indices.begin(), indices.end());
  return indices;
}

inline constexpr std::string_view kDestinationWords[] = {"aftncn",
                                                         "aftnsep",
                                                         "aftnsepc",
                                                         "annotation",
                                                         "atnauthor",
                                                         "atnicn",
                                                         "atnid",
                                                         "atnref",
                                                         "atntime",
                                                         "atrfend",
                                                         "atrfstart",
                                                         "author",
                                                         "autosavedorigfmt",
                                                         "autosavedorigname",
                                                         "bkmkend",
                                                         "bkmkstart",
                                                         "buptim",
                                                         "category",
                                                         "colortbl",
                                                         "comment",
                                                         "company",
                                                         "creatim",
                                                         "datafield",
                                                         "do",
                                                         "doccomm",
                                                         "dptxbxtext",
                                                         "falt",
                                                         "field",
                                                         "file",
                                                         "filetbl",
                                                         "fldinst",
                                                         "fldrslt",
                                                         "fnetwork",
                                                         "fontemb",
                                                         "fontfile",
                                                         "fonttbl",
                                                         "footer",
                                                         "footerf",
                                                         "footerl",
                                                         "footerr",
                                                         "footnote",
                                                         "ftncn",
                                                         "ftnsep",
                                                         "ftnsepc",
                                                         "generator",
                                                         "header",
                                                         "headerf",
                                                         "headerl",
                                                         "headerr",
                                                         "info",
                                                         "jpegdata",
                                                         "keywords",
                                                         "levelnumbers",
                                                         "leveltext",
                                                         "lfolevel",
                                                         "list",
                                                         "listlevel",
                                                         "listoverride",
                                                         "listoverridetable",
                                                         "listpicture",
                                                         "listtable",
                                                         "listtext",
                                                         "manager",
                                                         "nextfile",
                                                         "nonshppict",
                                                         "objalias",
                                                         "objclass",
                                                         "objdata",
                                                         "object",
                                                         "objname",
                                                         "objsect",
                                                         "objtime",
                                                         "operator",
                                                         "picprop",
                                                         "pict",
                                                         "pn",
                                                         "pnseclvl",
                                                         "pntext",
                                                         "pntxta",
                                                         "pntxtb",
                                                         "printim",
                                                         "private1",
                                                         "result",
                                                         "revtbl",
                                                         "revtim",
                                                         "rxe",
                                                         "shp",
                                                         "shpinst",
                                                         "shppict",
                                                         "shprslt",
                                                         "shptxt",
                                                         "sn",
                                                         "sp",
                                                         "stylesheet",
                                                         "subject",
                                                         "sv",
                                                         "svgdata",
                                                         "tc",
                                                         "template",
                                                         "title",
                                                         "txe",
                                                         "ud",
                                                         "upr",
                                                         "xe"};

inline constexpr std::string_view kListLevelWords[] = {
    "b",          "caps",        "cf",        "charscalex", "dn",        "embo",    "expnd",
    "expndtw",    "f",           "fi",        "fs",         "hyphpar",   "i",       "impr",
    "jclisttab",  "keep",        "keepn",     "keepnoff",   "keepoff",   "kerning", "li",
    "nosupersub", "nowidctlpar", "outl",      "pagebb",     "pagebboff", "plain",   "qc",
    "qj",         "ql",          "qr",        "ri",         "sa",        "sb",      "scaps",
    "shad",       "sl",          "slmult",    "strike",     "striked",   "sub",     "super",
    "tb",         "tldot",       "tlhyph",    "tlul",       "tqc",       "tqdec",   "tqr",
    "tx",         "ul",          "ulc",       "uld",        "uldash",    "uldashd", "uldashdd",
    "uldb",       "ulhwave",     "ulldash",   "ulnone",     "ulth",      "ulthd",   "ulthdash",
    "ulthdashd",  "ulthdashdd",  "ulthldash", "ululdbwave", "ulw",       "ulwave",  "up",
    "widctlpar"};
}  // namespace detail

// A group that begins with one of these, directly or after "\*", is a destination.
inline constexpr auto RtfDestinationWords = detail::RtfKeywordIndices(detail::kDestinationWords);
// The formatting words that a list level passes on to the ordinary dispatch.
inline constexpr auto RtfListLevelWords = detail::RtfKeywordIndices(detail::kListLevelWords);
static_assert(RtfDestinationWords.size() == 104 && RtfListLevelWords.size() == 71);

bool IsRtfDestinationWord(int index);
bool IsRtfListLevelWord(int index);

// A scanned control word.
struct TRtfWord {
  const std::uint8_t* text = nullptr;  // the first letter
  // Characters from the first letter to just past the word: its letters, the
  // parameter and the one blank that ends it, if any.
  std::int32_t end = 0;
  std::int32_t letters = 0;
};

// Builds the lookup index and the ready-made words; runs once (the lookups
// call it themselves when nothing has yet).
void InitRtfKeywordIndex();

// The index of a scanned (lower-case) word, or -1. A word whose letters are
// not in the table is tried with its parameter's digits as well.
int FindRtfKeyword(const TRtfWord& word);

// Scans the control word whose first letter is at `text`, folding its letters
// to lower case in place. The text must end in a byte that is neither a
// letter nor a digit (the readers keep zero bytes after their data).
void ScanRtfControlWord(std::uint8_t* text, TRtfWord& word);

std::int32_t RtfParamLength(const TRtfWord& word);
// The parameter in 32-bit arithmetic that wraps; 0 without digits.
std::int32_t RtfParamValue(const TRtfWord& word);
// The parameter, or 1 when the word has none.
std::int32_t RtfParamOrDefault(const TRtfWord& word);

// "{\*" at the position (three bytes are read).
bool IsRtfIgnorableGroup(const std::uint8_t* text);
// The lower-case letter after a backslash at the position, else 0.
std::uint8_t RtfControlCharClass(const std::uint8_t* text);

// The value of a hexadecimal digit, 255 for any other byte.
inline std::uint8_t HexDigitValue(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return static_cast<std::uint8_t>(byte - '0');
  if (byte >= 'a' && byte <= 'f') return static_cast<std::uint8_t>(byte - 'a' + 10);
  if (byte >= 'A' && byte <= 'F') return static_cast<std::uint8_t>(byte - 'A' + 10);
  return 255;
}

// Decodes up to `count` bytes of hexadecimal text, two digits a byte, and
// moves `text` past the pairs decoded; stops before the first pair that is
// not two hexadecimal digits. Returns the bytes written.
int HexToBytes(const std::uint8_t*& text, std::uint8_t* bytes, int count);
// Decodes a run of "\'hh" escapes in place: each becomes one byte written
// from the start of the text. Stops at the first four bytes that are not an
// escape with two hexadecimal digits. Returns the length that remains.
int DecodeRtfHexRun(std::uint8_t* text, int length);
// Two lower-case hexadecimal digits per byte, the high four bits first.
void BytesToHex(const std::uint8_t* bytes, char* text, int count);

// The words the reader runs as if read: "par", "row" and "cell".
const TRtfWord& RtfParWord();
const TRtfWord& RtfRowWord();
const TRtfWord& RtfCellWord();

}  // namespace qm
