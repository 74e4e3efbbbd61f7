// The small texts of an EPUB book that depend on no document: the file-as
// form of an author, the language code, the title page's name, lengths in
// em, element names, link addresses, and the check of the custom metadata
// a user types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// "John Ronald Smith Jr." filed as "Smith, John Ronald Jr.": the surname
// first, then the other words in order.
std::u16string MakeFileAs(std::u16string_view author);

// The two-letter code of a Windows language id's primary language; "en"
// for languages the table does not know.
std::string EbookLanguageCode(std::int32_t languageId);
// The name of a book's title page in the language of the code.
std::u16string TitlePageName(std::string_view languageCode);

// Twips relative to a base size in half-points, in em with at most three
// decimals: 360 in 12-point text is "1.5em", 120 ".5em", 0 "0".
std::string EmLength(std::int64_t twips, std::int32_t baseHalfPoints);

// The style sheet's first rules for the margins: "@page{margin:...}" in
// the unit (0..5: "%", "in", "cm", "em", "pt", "px"), top, right, bottom,
// left, and a body without margins of its own. A value that is not a
// number of at least 0 is written as 0, so that the style sheet holds.
std::string EbookPageMarginsCss(int unit, std::string_view top, std::string_view right,
                                std::string_view bottom, std::string_view left);

// The element of a heading level (1..9; 0 for body text): XHTML 1.1 stops
// at h6, so the three deepest levels share it.
std::string EbookElementName(int kind);

// The href of a link's address and location, escaped for the attribute;
// empty when the address makes no link in a book. Only web, FTP and mail
// addresses are linked ("www." gains "http://", a bare address with "@"
// gains "mailto:"); whatever else a link names stays plain text.
std::string EbookLinkHref(std::u16string_view address, std::u16string_view location);

// The custom metadata as typed goes into the package document unescaped,
// so it must be a well-formed run of elements and text, its prefixes "dc"
// and "opf". 0 when it is; otherwise the 1-based line where it breaks.
int CustomDataFaultLine(std::string_view text);

}  // namespace qm
