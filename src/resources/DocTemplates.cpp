// The built-in document templates as RTF.
#include "resources/DocTemplates.h"

namespace qm {

namespace {

// Arial; Normal 11 pt with widow control and three headings; endnotes at the
// end of the section; one empty Normal paragraph.
constexpr std::string_view kNormal =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\n"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
    "{\\stylesheet{\\widctlpar\\f0\\fs22 \\snext0 Normal;}\n"
    "{\\s1\\keepn\\sb240\\sa60\\widctlpar\\b\\f0\\fs28\\kerning28 \\sbasedon0\\snext0 heading 1;}\n"
    "{\\s2\\keepn\\sb240\\sa60\\widctlpar\\b\\i\\f0\\fs24 \\sbasedon0\\snext0 heading 2;}\n"
    "{\\s3\\keepn\\sb240\\sa60\\widctlpar\\b\\f0\\fs22 \\sbasedon0\\snext0 heading 3;}}\n"
    "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
    "\\widowctrl\\aendnotes\\sectd\\endnhere\n"
    "\\pard\\plain\\widctlpar\\f0\\fs22\\par\n"
    "}\n";

// Courier New; Normal 11 pt without widow control; endnotes at the end of
// the section; one empty paragraph.
constexpr std::string_view kPlain =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\n"
    "{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\n"
    "{\\stylesheet{\\nowidctlpar\\f0\\fs22 \\snext0 Normal;}}\n"
    "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
    "\\aendnotes\\sectd\\endnhere\n"
    "\\pard\\plain\\nowidctlpar\\f0\\fs22\\par\n"
    "}\n";

// The sample text the Index dialog builds its preview index from: words
// with index entries, two of them subentries, then an empty paragraph for
// the index.
constexpr std::string_view kIndexPreview =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\n"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
    "{\\stylesheet{\\widctlpar\\f0\\fs22 \\snext0 Normal;}}\n"
    "\\pard\\plain\\widctlpar\\f0\\fs22\n"
    "Apple{\\field{\\*\\fldinst XE \"Apple\"}{\\fldrslt }} \n"
    "green{\\field{\\*\\fldinst XE \"Apple:green\"}{\\fldrslt }} \n"
    "Banana{\\field{\\*\\fldinst XE \"Banana\"}{\\fldrslt }} \n"
    "Cherry{\\field{\\*\\fldinst XE \"Cherry\"}{\\fldrslt }} \n"
    "Date{\\field{\\*\\fldinst XE \"Date\"}{\\fldrslt }} \n"
    "Elderberry{\\field{\\*\\fldinst XE \"Elderberry\"}{\\fldrslt }} \n"
    "Fig{\\field{\\*\\fldinst XE \"Fig\"}{\\fldrslt }} \n"
    "Grape{\\field{\\*\\fldinst XE \"Grape\"}{\\fldrslt }} \n"
    "red{\\field{\\*\\fldinst XE \"Grape:red\"}{\\fldrslt }} \n"
    "Kiwi{\\field{\\*\\fldinst XE \"Kiwi\"}{\\fldrslt }} \n"
    "Lemon{\\field{\\*\\fldinst XE \"Lemon\"}{\\fldrslt }} \n"
    "Mango{\\field{\\*\\fldinst XE \"Mango\"}{\\fldrslt }} \n"
    "Orange{\\field{\\*\\fldinst XE \"Orange\"}{\\fldrslt }} \n"
    "Peach{\\field{\\*\\fldinst XE \"Peach\"}{\\fldrslt }} \n"
    "\\par\\pard\\plain\\widctlpar\\f0\\fs22\\par\n"
    "}\n";

// The envelope address fonts: Arial, the delivery address 12 pt and the
// return address 10 pt.
constexpr std::string_view kEnvelopeAddressFonts =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\n"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
    "{\\stylesheet{\\f0\\fs22 \\snext0 Normal;}\n"
    "{\\s36\\f0\\fs24 \\sbasedon0\\snext36 envelope address;}\n"
    "{\\s37\\f0\\fs20 \\sbasedon0\\snext37 envelope return;}}\n"
    "\\pard\\plain\\f0\\fs22\\par\n"
    "}\n";

}  // namespace

std::string_view DocTemplateResource(std::string_view name) {
  if (name == "NORMAL") return kNormal;
  if (name == "PLAIN") return kPlain;
  if (name == "INDEXPREVIEW") return kIndexPreview;
  if (name == "ENVADDRFNT") return kEnvelopeAddressFonts;
  return {};
}

}  // namespace qm
