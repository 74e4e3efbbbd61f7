// The document's save operations behind Save, Save As, Save Copy As and the
// periodic safe copy. They choose the name and format through the save
// dialog hook, protect other open documents, make the backup copy, and write
// through WriteDocument, whose atomic replace means a failed or interrupted
// save never harms the file that was there: nothing is created beforehand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Encrypt.h"
#include "program/Backups.h"

namespace qm {

class TDoc;
struct TDocProps;

enum TSaveResult : std::uint8_t { kSaved = 0, kSaveCancelled = 1, kSaveFailed = 2 };

// What the save dialog is asked and answers.
struct TSaveDialogRequest {
  std::string title;
  std::u16string fileName;  // in: proposed; out: chosen
  std::int32_t format = 0;  // in: proposed; out: chosen (a writable format)
  bool offerMove = false;   // the "Move file" box is offered
  // The chosen folder becomes the one the next save dialog starts in; a
  // dialog with a folder of its own (templates) leaves that alone.
  bool rememberFolder = true;
  bool moveChosen = false;  // out
  // A picture is saved: the picture types offered ("PNG (*.png)|*.png|...");
  // `format` is then the index of the type among them.
  std::string pictureFilter;
};

struct TSaveServices {
  // Runs the save dialog; false when cancelled. Empty: cancelled.
  std::function<bool(TDoc& document, TSaveDialogRequest& request)> chooseSaveName;
  // Asks a new password twice (its Latin-1 bytes, plain); false when
  // cancelled. Empty: cancelled.
  std::function<bool(TSecretBytes& password)> askPasswordForSaving;
  // The plain-text encoding choice, shown on the selection's text or the
  // whole text, stored in the document; false when cancelled. Empty: kept.
  std::function<bool(TDoc& document, bool selection)> chooseTextEncoding;
  // The backup options. Empty: backups off.
  std::function<TBackupSettings()> backupSettings;
  // The open document of that file other than `except`, or nullptr. Empty: none.
  std::function<TDoc*(const std::u16string& path, const TDoc* except)> openDocumentOf;
  // The default format of saves that need another one. Empty: RTF.
  std::function<std::int32_t()> defaultSaveFormat;
  // The window captions and the document bar changed. Empty: nothing.
  std::function<void(TDoc& document)> captionsChanged;
  // The Document Properties dialog on a record; true on OK. Empty: saving
  // offers nothing, and the properties command is unavailable.
  std::function<bool(TDocProps& props)> editDocProperties;
};

const TSaveServices& SaveServices();
void SetSaveServices(TSaveServices services);

// With the option to offer them on saving, lets the user edit the
// properties of a document in a format that keeps them, once per document
// unless `always`; an empty title first gets one from the text. False when
// the user cancelled; true in every other case.
bool OfferDocProperties(TDoc& document, bool always);

// Save: the document's own file, or Save As where it has none it may write
// (new, restored, read-only, a copy of a file in use, a format that cannot
// be written).
TSaveResult SaveDocument(TDoc& document);
// Save As: with `ask` the dialog chooses; without, `fileName` is written.
TSaveResult SaveDocumentAs(TDoc& document, const std::u16string& fileName, bool ask);
// Save Copy As: the document stays under its name.
TSaveResult SaveDocumentCopyAs(TDoc& document);
// Save As Template: a copy written under the templates folder (made when
// missing) or one of its subfolders; a name elsewhere is refused and asked
// again, the document's own name saves it. The document keeps its name.
TSaveResult SaveDocumentAsTemplate(TDoc& document);
// Writes the whole document in its format to the file as a copy.
TSaveResult SaveCopyToFile(TDoc& document, const std::u16string& fileName);
// "Save to Backups": a backup copy made now, whatever the interval and even
// with backups off; a modified or never saved document is copied as it
// stands, from a temporary file. False when it could not be made.
bool SaveToBackups(TDoc& document);
// Writes the safe copy of a modified document (or one that has a copy):
// RTF, or the encrypted format when the document has a password, with the
// document's own name and format recorded inside. The copy is held locked.
void AutoSaveSafeCopy(TDoc& document);

// Save Selection As: the selection written to a new file in the format
// chosen, which the next Save Selection As proposes; the title saved is the
// sentence at the selection's start. The document keeps its name.
TSaveResult SaveSelectionAs(TDoc& document);
// Writes the selection (several ranges gathered, each a paragraph of its
// own) to the file in the format, plain text in the encoding asked for it;
// true when it was written.
bool WriteSelectionToFile(TDoc& document, const std::u16string& fileName, std::int32_t format);
// The name proposed for a new clip in the folder (with its "/"): the first
// sentence of the selection within its first paragraph, else "Clip N" with
// the lowest N whose file does not exist; `extension` with its dot.
std::u16string ProposedClipName(const TDoc& document, const std::u16string& folder,
                                const std::u16string& extension, bool fromText);
// Add To Clip Library: the selection saved as a clip under the library
// folder, a single selected picture as a picture file of its own type, from
// its stored bytes. The new clip becomes the last clip.
enum TClipAdded : std::uint8_t { kNoClipAdded, kTextClipAdded, kPictureClipAdded };
TClipAdded AddToClipLibrary(TDoc& document);

}  // namespace qm
