// Editing headers and footers on their page: entering and leaving, the six
// objects the first section gets the first time, keeping the edited object
// in step with the pagination, and page numbers put into every section's
// headers or footers.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/Formats.h"
#include "core/OptionalService.h"
#include "core/UserInterface.h"
#include "document/Document.h"

namespace qm {

class TField;

// Leaves header and footer editing when it is on (the caret returns to
// `caret` when given, else to where it was before entering); otherwise
// enters it on the page, with the object (none: the header of the caret's
// page). The first entry gives the first section its six header and footer
// objects as one undo step.
void ToggleHeaderFooter(TDoc& document, TField* object, std::int32_t page, const TDocPos* caret);
void EnterHeaderFooter(TDoc& document, TField* object, std::int32_t page);
// Scrolls the edited header or footer area of the edited page into view.
void ScrollToHeaderFooter(TDoc& document);
// After the pagination changed: ends editing when the edited page no longer
// shows the object, else lays the object out again there.
void RefreshEditedHeaderFooter(TDoc& document);
// The page setup that applies at the caret.
const TPageParams& GetCaretPageSetup(TDoc& document);

// The settings the Insert Page Numbers dialog keeps between its runs.
TPageNumberSettings& PageNumberSettings();

// The refusal shown when a header or footer of the chosen side holds more
// than page numbers.
inline constexpr std::string_view kNonEmptyHeadersMessage =
    "This document contains one or more nonempty headers or footers. Page numbers cannot be "
    "inserted automatically in the existing headers/footers because this might affect the "
    "current contents of these headers or footers badly.\r\rTo insert a page number, "
    "please\r\r a) activate the \"View | Header and Footer\" mode,\r b) place the caret within "
    "the target header or footer,\r c) use the \"Insert Page Number\" button from the "
    "\"Header/Footer\" toolbar.";

// Runs the Insert Page Numbers dialog and puts a PAGE field into the chosen
// headers or footers of every section; up to three linked undo steps. False
// when the dialog was cancelled or existing contents refused it.
bool InsertPageNumbers(TDoc& document);

// What entering header and footer editing asks of windows that come later
// in the program's start. Every hook may be left empty: nothing happens then.
struct THeaderFooterServices {
  // Closes the Go To window and the overused-words window: their marks and
  // positions point into the body the user is leaving.
  TOptionalService<void()> closeNavigationWindows;
  // Forgets the position before the last jump, so that going back does not
  // return into the body from a header.
  TOptionalService<void(TDoc&)> forgetGoBackPosition;
};
const THeaderFooterServices& HeaderFooterServices();
void SetHeaderFooterServices(THeaderFooterServices services);
// Adds a window to those that entering header and footer editing closes:
// closeNavigationWindows then runs every closer added, in order.
void AddNavigationWindowCloser(std::function<void()> closer);

// Lets the dispatcher and the view ask for the edited header's section and
// leave header and footer editing.
// A new empty header or footer object at the start of the header and footer
// story with the default paragraph format; its paragraph mark takes the size
// (half-points) unless that is kUndefined.
TField* NewEmptyHeaderFooterObject(TDoc& document, std::int32_t markSize);
// The same in the style of its slot.
TField* NewHeaderFooterObject(TDoc& document, int slot);

void InstallHeaderFooterHooks();

}  // namespace qm
