// Bookmarks and hyperlinks at the document level: inserting bookmarks and
// proposing free names for them, going to a bookmark and to its neighbours,
// inserting and following hyperlinks, and the history of the links
// followed with its back and forward moves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "document/Positions.h"

namespace qm {

class TDoc;
class TField;
struct TCommandArgs;

// Bookmarks each selected range (the caret when nothing is selected): the
// first gets `name`, every further one `name` + "_" + the first free n from
// 2. Returns the last bookmark made.
TField* InsertBookmark(TDoc& document, const std::u16string& name);
// A free name from the text of the range (the rest of the sentence at the
// caret for an empty range): word characters kept, everything else "_", a
// "_" before a leading digit, trailing "_" dropped.
std::u16string SuggestBookmarkName(TDoc& document, TDocRange range);
// Makes a name fit to be a bookmark's: every character other than "_" that
// is not a word character or is a quotation mark becomes "_", and so does a
// leading digit. True when anything was replaced. Readers mend the names
// they load with it.
bool MakeBookmarkName(std::u16string& name);

// Moves the caret to the bookmark (selecting it when asked); a link given
// is recorded in the history first. False for an unknown name.
bool GoToBookmark(TDoc& document, const std::u16string& name, bool select, TField* link);
// Makes the bookmark (when given) the one the bookmarks panel shows as
// current in the document, and asks the panel to scroll it into view.
void InvalidateBookmarkList(TDoc& document, const TField* bookmark);

void GoToPrevBookmark(TDoc& document);
void GoToNextBookmark(TDoc& document);

// Makes each selected range (or, at a bare caret or with a display text,
// the typed text) a hyperlink with the code.
void InsertHyperlink(TDoc& document, const std::u16string& code, const std::u16string* display);
// Goes to the link's bookmark, or opens its address: web and mail addresses
// at once, everything else only after the user confirmed.
void FollowHyperlink(TDoc& document, TField& link);

// The document open in the program under the file name, or nil; the
// program installs it, so that a link to a bookmark of an open document
// goes there.
using TOpenDocumentLookup = std::function<TDoc*(const std::u16string& file)>;
void SetOpenDocumentLookup(TOpenDocumentLookup lookup);

void PushLinkHistory(TDoc& document, TField& link);
// True when a move was made.
bool GoBackInLinkHistory(TDoc& document);
bool GoForwardInLinkHistory(TDoc& document);
// Back and Forward would find a link of the document to go to.
bool CanGoBackInLinkHistory(TDoc& document);
bool CanGoForwardInLinkHistory(TDoc& document);

// Command workers. 28: name = data (std::u16string*); 35: code = data
// (std::u16string*), display text = A (std::u16string* or none).
std::uint32_t InsertBookmarkWorker(TDoc& document, const TCommandArgs& args);
std::uint32_t SetHyperlinkWorker(TDoc& document, const TCommandArgs& args);
void InstallBookmarkWorkers();

}  // namespace qm
