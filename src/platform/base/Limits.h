// Limits on the size of work that outside input can ask for. Every reader and
// generator that could be driven to produce or consume without bound takes
// its cap from here, so the limits can be reviewed in one place. The platform
// layer uses them too, which is why they live at its base.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::limits {

// ---- Numbers written as text ----

// A roman numeral writes one "M" per thousand and letter numbering repeats a
// letter once per 26; a number from a file could ask for megabytes of either.
// Beyond these caps the number is written in arabic digits instead.
inline constexpr std::int32_t kMaxRomanNumeral = 99'999;  // at most 99 "M"s
inline constexpr std::int32_t kMaxLetterRepeat = 100;     // "AAAA..." up to 100 letters
inline constexpr std::int32_t kMaxLetterNumber = 26 * kMaxLetterRepeat;

// Bounds the width and precision of a placeholder ("%*d") in a UI text.
inline constexpr std::size_t kMaxFieldWidth = 4096;
// Bounds each formatted date or time text, whose format may come from a document.
inline constexpr std::size_t kMaxFormattedLength = 256;

// ---- Files read whole ----

// Bounds a settings file (a few kilobytes in practice) read into memory.
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024 * 1024;
// Bounds the per-user item file, which holds a few short items.
inline constexpr std::size_t kMaxSysDataBytes = 1024 * 1024;
// Bounds a link file or internet shortcut; a larger file is not one.
inline constexpr std::size_t kMaxLinkFileBytes = 1 << 20;
// Bounds a document project file (a hundred paths are opened of it).
inline constexpr std::size_t kMaxProjectFileBytes = 16 * 1024 * 1024;
// Bounds a text file of a language pack (its version, its table of texts).
inline constexpr std::size_t kMaxLangPackTextBytes = 16 * 1024 * 1024;
// Bounds a language's file of inflected word forms, read whole.
inline constexpr std::size_t kMaxInflectionFileBytes = 64 * 1024 * 1024;
// Bounds the mount table, a sysfs attribute or user-dirs.dirs read whole.
inline constexpr std::size_t kMaxSystemFileBytes = 16 * 1024 * 1024;
// Bounds a word list file the list editors load.
inline constexpr std::size_t kMaxStringListFileBytes = 16 * 1024 * 1024;
// Bounds the sRGB colour profile embedded in PDF/A files (some kilobytes;
// a larger file is no display profile).
inline constexpr std::size_t kMaxColorProfileBytes = 1 << 20;
// Bounds the key store file, which holds a few dozen short values.
inline constexpr std::size_t kMaxKeyStoreBytes = 4 * 1024 * 1024;
// Bounds an installation log, one short line per installed file.
inline constexpr std::size_t kMaxInstallLogBytes = 4 * 1024 * 1024;

// ---- Folders and names ----

// Bounds the depth of folder trees removed, listed, measured or copied.
inline constexpr int kMaxRemoveDepth = 256;
// Bounds the numbered names tried for one item moved into the trash.
inline constexpr int kMaxTrashNameTries = 10000;

// ---- Reading documents ----

// Bounds the nesting of RTF groups; each level is a step of recursion, so a
// file of a million "{" must end in an error rather than a stack overflow.
inline constexpr int kMaxRtfGroupDepth = 512;
// Bounds the binary data of one RTF picture ("bin"); a length beyond it, or
// beyond the data present, is an error.
inline constexpr std::int64_t kMaxRtfBinBytes = 256 * 1024 * 1024;
// Bounds the inflated size of one compressed SVG picture; a picture that
// inflates further is left out.
inline constexpr std::size_t kMaxInflatedSvgBytes = 64 * 1024 * 1024;
// Bounds what a reader builds: a few bytes of input can ask for a paragraph
// (a table row fills in up to 63 missing cells) or a section with its page
// setup and columns. Beyond these, reading fails.
inline constexpr std::int32_t kMaxReadParagraphs = 1'000'000;
inline constexpr std::int32_t kMaxReadSections = 100'000;
// Bounds the objects a few bytes of a file can make, each of which costs far
// more than its bytes: a table row (its format record and the layout's notes
// on it, from about 40 bytes of RTF) and a picture (its shape record, from
// about 20). Beyond these the document is too large to open.
inline constexpr std::int32_t kMaxReadTableRows = 250'000;
inline constexpr std::int32_t kMaxReadPictures = 50'000;
// Bounds the entries of one font table (each registers a font for the run of
// the program) and the list definitions of one document.
inline constexpr int kMaxRtfFontTableEntries = 4096;
inline constexpr int kMaxReadListDefinitions = 10'000;
// Word binary documents: a table of the table stream (style sheet, font and
// list tables, piece table, bin tables) is read whole; real ones stay far
// below this, and a larger claim is damage. Fonts register for the run of
// the program, so a font table registers at most this many.
inline constexpr std::uint64_t kMaxWordTableBytes = 64 * 1024 * 1024;
inline constexpr int kMaxWordFontTableEntries = 4096;
// Bounds the bookmarks of one Word document: each becomes a range object,
// and a table of a few megabytes can claim millions.
inline constexpr std::size_t kMaxWordBookmarks = 1'000'000;
// Field begins nest in the text; the reader keeps one record per level.
inline constexpr int kMaxWordFieldDepth = 15;
// Bounds the inflated size of one compressed metafile of a Word drawing: a
// few bytes of deflate can claim gigabytes.
inline constexpr std::size_t kMaxInflatedMetafileBytes = 128 * 1024 * 1024;
// Bound a metafile handed to the SVG converters and the SVG text they make
// (a few records can draw a great many shapes).
inline constexpr std::size_t kMaxMetafileBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxMetafileSvgBytes = 64 * 1024 * 1024;
// Bounds the nesting of drawing containers walked: each level is a step of
// recursion, and real drawings nest groups a few levels deep.
inline constexpr int kMaxDrawingDepth = 64;

// Bounds the work of reading a DOCX package: a note, header or footer part
// is walked again for every reference to it, so a few bytes can ask for the
// same part to be walked over and over. Beyond this many elements, reading
// fails.
inline constexpr std::int64_t kMaxDocxElementsWalked = 20'000'000;
// Bounds the complex fields open inside one another; a deeper "begin" and
// its "end" are ignored, so that a run of "begin" marks cannot grow the
// field stack without end.
inline constexpr int kMaxDocxFieldNesting = 1000;
// Bounds one picture of a package read into memory.
inline constexpr std::size_t kMaxDocxPictureBytes = 256 * 1024 * 1024;

// ---- Windows Write and OpenDocument text ----

// Bounds a Windows Write file read into memory whole: its offsets are 32-bit,
// but the program that wrote it kept documents far below this.
inline constexpr std::int64_t kMaxWriteFileBytes = 64 * 1024 * 1024;
// Bound the characters one OpenDocument text reading appends, and the
// spaces that "text:s" elements ask for among them: each of a few bytes can
// ask for 65,535, so a small file could build gigabytes of text. Real
// documents stay far below both. Beyond either, reading stops and what was
// read is kept.
inline constexpr std::int64_t kMaxOdtTextChars = 100'000'000;
inline constexpr std::int64_t kMaxOdtRepeatedSpaces = 4'000'000;
// Bounds the elements of one OpenDocument text reading walked, headers and
// footers again for every section that uses their master page.
inline constexpr std::int64_t kMaxOdtElementsWalked = 20'000'000;
// Bounds one picture of an OpenDocument package read into memory.
inline constexpr std::size_t kMaxOdtPictureBytes = 256 * 1024 * 1024;

// ---- Archives, markup and containers ----

// Bounds a ZIP archive's central directory read into memory (65,535 records
// of at most 64 KiB of names and comments each would be 4 GiB).
inline constexpr std::size_t kMaxZipDirectoryBytes = 64 * 1024 * 1024;
// Bounds one member inflated into memory or onto disk, whatever size its
// header claims: a few kilobytes of deflate can claim and give gigabytes.
inline constexpr std::size_t kMaxZipMemberBytes = 512 * 1024 * 1024;
// Beyond its first MiB a member may inflate to at most this many times its
// compressed size; real documents stay far below (text about 10, pictures 1),
// a zip bomb far above.
inline constexpr std::size_t kMaxZipRatioFreeBytes = 1024 * 1024;
inline constexpr std::size_t kMaxZipInflateRatio = 200;
// Bounds everything one archive extracts to disk together.
inline constexpr std::uint64_t kMaxZipExtractedBytes = 2ull * 1024 * 1024 * 1024;
// Bounds an XML text parsed into a tree, and the nesting of its elements:
// each level is a step of recursion, so deep nesting ends in an error rather
// than a stack overflow.
inline constexpr std::size_t kMaxXmlTextBytes = 512 * 1024 * 1024;
inline constexpr int kMaxXmlDepth = 256;
// Bounds the elements of the trees one package's parts build together, counted
// while parsing: six bytes of "<w:b/>" make an element, so the text cap alone
// would let a small file ask for gigabytes. Real parts spend about 32 bytes
// an element, so this is what the text cap holds of real markup. Beyond it
// the package is too large to read.
inline constexpr std::size_t kMaxXmlElements = kMaxXmlTextBytes / 32;
// Bounds the different element and attribute names of one tree: real parts
// use a few hundred, a generated one could make every name new.
inline constexpr std::size_t kMaxXmlNames = 100'000;
// Bounds a downloaded file: a server that never stops sending cannot fill
// the disk.
inline constexpr std::int64_t kMaxDownloadBytes = 2ll * 1024 * 1024 * 1024;
// Bounds a picture a document or a pasted page links at a web address, and
// the wait for it: a slow or hostile server cannot hold an opening or a
// paste for long, nor fill memory with one picture. A pass (one opening or
// one paste) waits for all its pictures together no longer than its own
// limit; pictures left when it is spent are not asked for.
inline constexpr std::int64_t kMaxWebPictureBytes = 32ll * 1024 * 1024;
inline constexpr long kWebPictureSeconds = 20;
inline constexpr long kWebPicturePassSeconds = 60;

// ---- Pictures ----

// Bounds the pixels of one decoded picture: a header of a few bytes can ask
// for any size, and a decoded pixel takes up to four bytes. A picture beyond
// it counts as damaged (its bytes are kept and saved, it is not drawn).
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;
// Bounds the frames kept of one GIF file; each costs a colour table even
// when its image is a few bytes. Frames beyond it are dropped.
inline constexpr int kMaxGifFrames = 10'000;
// Bounds the scans of a progressive JPEG, each of which makes the decoder
// pass over the whole picture again; more scans count as damaged.
inline constexpr int kMaxJpegScans = 1000;
// Bounds a picture file read whole, when it is inserted and when it is decoded.
inline constexpr std::size_t kMaxPictureFileBytes = 256u * 1024 * 1024;
// Bounds the pictures of all open documents kept in the shared backing file
// together: a few kilobytes of a package can name gigabytes of distinct
// pictures. A picture beyond it is not kept.
inline constexpr std::int64_t kMaxPictureSpillBytes = 1024ll * 1024 * 1024;
// Bounds a decoded picture's sides and pixels: larger ones are decoded
// reduced to within both, about what a page shows at 400 dots an inch, so
// that a picture at the pixel cap does not cost gigabytes to draw.
inline constexpr std::int32_t kMaxDecodedPictureSide = 8192;
inline constexpr std::int64_t kMaxDecodedPicturePixels = 4096 * 4096;

// ---- Document model ----

// Bounds the styles of one list, whose index is a 16-bit paragraph attribute.
inline constexpr int kMaxStyles = 32767;

// ---- Spellchecking ----

// Bound a compressed lexicon: the header's word count, its inflated data and
// its expanded text are checked against these before anything is allocated.
// The largest word lists run to a few hundred thousand words and a few MB.
inline constexpr std::uint32_t kMaxLexiconWords = 8'000'000;
inline constexpr std::uint32_t kMaxLexiconBytes = 128 * 1024 * 1024;
// Bounds a user dictionary or other word-list lexicon read whole.
inline constexpr std::size_t kMaxWordListFileBytes = 64 * 1024 * 1024;
// Bounds the fixed and the editable lexicons a settings file may list.
inline constexpr std::int32_t kMaxLexiconsPerList = 1000;
// Bounds a word looked up: longer text is no word, and the endings and
// phrases tried around it would cost work in proportion to its length.
inline constexpr std::size_t kMaxCheckedWordLength = 1000;
// Bounds a built-in front-coded word list once inflated.
inline constexpr std::size_t kMaxWordListBytes = 16 * 1024 * 1024;
// Bound the word-completion cache: each of its two texts once inflated, and
// the entries of each list. The header's lengths are checked against these
// before anything is allocated; a year of typing stays far below them.
inline constexpr std::uint32_t kMaxVededOrarTextBytes = 32 * 1024 * 1024;
inline constexpr std::uint32_t kMaxVededOrarEntries = 2'000'000;

// ---- Dialog templates of language packs ----

// Bounds a template file read whole, and its controls: each becomes a widget.
inline constexpr std::size_t kMaxDialogTemplateFileBytes = 1024 * 1024;
inline constexpr std::size_t kMaxDialogTemplateControls = 1000;

// ---- Calculate tool ----

// Bounds the bracket nesting of an expression taken from document text: the
// evaluator descends once per bracket.
inline constexpr int kMaxCalcBracketDepth = 256;

// ---- Clipboard ----

// Bounds one clipboard format read (another program offers it) and a clip
// history file read back: a paste holds it in memory whole, then a document.
inline constexpr std::size_t kMaxClipboardBytes = 512u * 1024 * 1024;

// ---- Hand-over between instances ----

// Bounds a file name another start hands over: far above any real path, and
// small enough that a stray client cannot make a running instance buffer much.
inline constexpr std::uint32_t kMaxHandedOverPathBytes = 64 * 1024;

// ---- Floating shapes ----

// Bound the wrap region of a shape, scanned in rows of 8 twips against every
// outline point and then closed pairwise: a shape taller than about two of
// the largest pages, an outline of more points, or one that leaves more
// bands wraps as its rectangle instead.
inline constexpr std::int32_t kMaxWrapRegionRows = 8000;
inline constexpr std::size_t kMaxWrapPolygonPoints = 256;
inline constexpr std::size_t kMaxWrapRegionBands = 4096;
// Bounds a floating shape's offsets and size as files give them (about 700
// inches), so that placing it on a page stays within 32-bit twips.
inline constexpr std::int32_t kMaxShapeOffsetTwips = 1'000'000;

// ---- Find and replace ----

// Bound one search so that a pattern such as "?@?@?@x" cannot backtrack for
// hours: the matcher steps one attempt may take before the run gives up as
// too complex, how deep groups may nest their repetitions on the stack, the
// longest pattern compiled, and the largest repeat bound written in braces.
inline constexpr std::int64_t kMaxSearchSteps = 2'000'000;
// The steps of one whole run (every attempt of one search together): a
// pattern that scans to the end of the story at every start, such as
// "?@x" in a long text without an "x", stops after a few seconds.
inline constexpr std::int64_t kMaxSearchRunSteps = 400'000'000;
inline constexpr std::int32_t kMaxSearchRecursion = 2000;
inline constexpr std::size_t kMaxSearchPatternChars = 4096;
inline constexpr std::int32_t kMaxSearchRepeat = 65535;

// ---- Opening, saving and backups ----

// The file system's limits on one name and a whole path (NAME_MAX and
// PATH_MAX of Linux): a backup copy's name is shortened to fit them.
inline constexpr std::size_t kMaxFileNameBytes = 255;
inline constexpr std::size_t kMaxPathBytes = 4096;
// Documents open at once; more would exhaust window handles and memory
// long before the user could work with them.
inline constexpr std::int32_t kMaxOpenDocuments = 100;

// ---- Hyphenation patterns and the thesaurus ----
// A ".hyph" pattern file; the largest in use hold about a megabyte.
inline constexpr std::size_t kMaxHyphFileBytes = 32u << 20;
// A ".thes" thesaurus file; the largest in use hold about 30 megabytes.
inline constexpr std::size_t kMaxThesFileBytes = 256u << 20;

// ---- Pasted HTML ----

// Elements nest at most this deep: converting walks the tree one level a
// step, and pages nested deeper (100,000 divs) would overflow the stack.
// Deeper start tags open nothing; their text stays.
inline constexpr int kMaxHtmlDepth = 256;
// Nodes of one page, attributes of one element, characters of one value,
// rules of the style sheets and unknown element names: a hostile page
// cannot make the tree outgrow memory.
inline constexpr std::size_t kMaxHtmlNodes = 4'000'000;
inline constexpr std::size_t kMaxHtmlAttributes = 256;
inline constexpr std::size_t kMaxHtmlAttributeChars = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxHtmlStyleRules = 10'000;
inline constexpr std::size_t kMaxHtmlUnknownNames = 1000;
// CSS lengths in twips stay within what the model's 32-bit lengths and
// their sums can hold (about 35 m).
inline constexpr std::int32_t kMaxCssTwips = 2'000'000;
// A pasted picture carried in its page (a data address).
inline constexpr std::int64_t kMaxPastedPictureBytes = 64ll * 1024 * 1024;

// ---- Sounds ----

// Bounds one WAV image: a scheme's sound once inflated, or a WAV file an
// override names, read whole. A minute of CD-quality stereo is about 10 MB;
// a few bytes of deflate could claim gigabytes. A larger sound is not played.
inline constexpr std::size_t kMaxSoundBytes = 64 * 1024 * 1024;
// Bounds a sound scheme file copied whole into the user data folder; the
// standard one holds a few megabytes.
inline constexpr std::size_t kMaxSoundSchemeBytes = 256 * 1024 * 1024;
// Bounds the "fmt " record kept of a WAV file; the bytes of a longer chunk
// beyond it are stepped over.
inline constexpr std::size_t kMaxWaveFormatBytes = 40;

}  // namespace qm::limits
