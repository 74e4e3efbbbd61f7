// The table of optional messages and the remembered answers.
#include "core/OptionalMessages.h"

#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/MessageButtons.h"
#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"

namespace qm {
namespace {

// Ties each optional message to its buttons and keeps one answer byte per message id. Remember
// packs a button index into that byte, and Remembered turns it back into an answer through
// AnswerOfButton, checked against the buttons of that message. Read and Write carry the same bytes
// to and from the settings as pairs of id and byte. Ids that come from outside are tested with
// IsOptionalId before the message table is used, because OptionalMessageInfo throws for an unknown
// one.
constexpr std::uint32_t kYesNo = kBtnYes | kBtnNo;
constexpr std::uint32_t kYesNoCancel = kBtnYes | kBtnNo | kBtnCancel;

// The row number is the message id, and settings files store answers under it. Moving or removing
// a row would hand remembered answers to other messages, so a new message goes at the end,
// together with a higher kOptionalMessageCount.
constexpr std::array<TOptionalMessageInfo, kOptionalMessageCount> kOptionalMessages = {{
    {kYesNo, kTxtFileUsedMakeCopy},                      // 0
    {kYesNo, kTxtAlreadyOpenRevert},                     // 1
    {kYesNo, kTxtFormattingWillBeLost},                  // 2
    {kYesNoCancel, kTxtEditedByOtherApp},                // 3
    {kYesNo, kTxtSafeCopiesFound},                       // 4
    {kBtnNo | kBtnIgnore, kTxtTwoSidedPageSizeProblem},  // 5
    {kYesNo, kTxtStyleAbsentAddIt},                      // 6
    {kYesNo, kTxtFontUnavailableUseAnyway},              // 7
    {kBtnOK, kTxtBackupFilesTurnedOff},                  // 8
    {kYesNo, kTxtAddEnvelopeAddressToBook},              // 9
    {kYesNo, kTxtSpellcheckRemainderOfDocument},         // 10
    {kYesNo, kTxtOpenPossiblyHarmfulFile},               // 11
    {kYesNo, kTxtRemoveTocBookmarks},                    // 12
    {kYesNo, kTxtPrintAttachedEnvelopes},                // 13
    {kYesNo, kTxtSearchReachedEnd},                      // 14
    {kYesNo, kTxtUsePreviousHeaderFooter},               // 15
    {kYesNo, kTxtAskDeleteAddresses},                    // 16
    {kYesNo, kTxtAskDeleteClip},                         // 17
    {kYesNoCancel, kTxtMarginsOutsidePrintable},         // 18
    {kYesNoCancel, kTxtSectionMarginsOutsidePrintable},  // 19
    {kYesNoCancel, kTxtMarginsTooSmallForPrinting},      // 20
    {kBtnOK, kTxtHyphenationLanguageUnsupported},        // 21
    {kYesNo, kTxtSwitchOffAutoHyphenation},              // 22
    {kYesNo, kTxtSpellcheckRemainderOfHeaderFooter},     // 23
    {kYesNo, kTxtSpellcheckHeadersFooters},              // 24
    {kYesNo, kTxtSpellcheckOtherHeadersFooters},         // 25
    {kYesNoCancel, kTxtLinkToMissingBookmark},           // 26
    {kYesNoCancel, kTxtAskPasteIntoDaderuVavi},          // 27
    {kYesNo, kTxtAskDetectExpression},                   // 28
    {kBtnOK, kTxtStyleAssociatedWithList},               // 29
    {kYesNo, kTxtSearchSelectionFinished},               // 30
    {kYesNo, kTxtSelectBrokenHyperlinks},                // 31
    {kYesNo, kTxtVededOrarNeedsSpellcheck},              // 32
    {kYesNo, kTxtDisableSpellcheckStopsVededOrar},       // 33
    {kYesNo, kTxtAlsoEnableVededOrar},                   // 34
    {kYesNo, kTxtCloseWithoutAddingItem},                // 35
    {kYesNo, kTxtSelectDuplicateParagraphs},             // 36
    {kYesNo, kTxtPreviewUnusedHeaderFooter},             // 37
    {kYesNo, kTxtRenamedBookmarkWasTarget},              // 38
    {kBtnOK, kTxtSpellcheckComplete},                    // 39
    {kYesNo, kTxtAskDownloadProofingModule},             // 40
    {kYesNo, kTxtAskFixDocumentLanguage},                // 41
    {kYesNo, kTxtManyHyperlinksSlow},                    // 42
    {kBtnOK, kTxtCommandUnavailableNamed},               // 43
    {kYesNo, kTxtAskInstallEbookConverter},              // 44
    {kBtnOK, kTxtDeniedFullAccess},                      // 45
    {kBtnOK, kTxtSoundSchemeAvailable},                  // 46
    {kBtnOK, kTxtSoundSchemeUpdated},                    // 47
    {kBtnOK, kTxtFontsUnavailable},                      // 48
}};

bool IsOptionalId(int id) { return id >= 0 && id < kOptionalMessageCount; }

// A byte that may stand in the table for the id: on, or off with a button
// the message shows.
bool IsValidAnswerByte(int id, std::uint8_t value) {
  // With bit 7 clear the message is on, whatever the low bits hold.
  if ((value & TOptionalAnswers::kSwitchedOff) == 0) return true;
  // For message 0, which shows Yes and No, 0x81 names button 1 (No) and passes, while 0x83 names
  // Cancel and fails. Message 3 also shows Cancel, so 0x83 passes there.
  return AnswerOfButton(value & 0x7F, OptionalMessageInfo(id).buttons).has_value();
}

}  // namespace

const TOptionalMessageInfo& OptionalMessageInfo(int id) {
  if (!IsOptionalId(id)) {
    throw EInternalError("optional message " + std::to_string(id) + " does not exist");
  }
  return kOptionalMessages[static_cast<std::size_t>(id)];
}

// An unknown id counts as a message that is on, so it has no remembered answer.
std::optional<TMsgResult> TOptionalAnswers::Remembered(int id) const {
  if (!IsOptionalId(id)) return std::nullopt;
  const std::uint8_t value = bytes_[static_cast<std::size_t>(id)];
  if ((value & kSwitchedOff) == 0) return std::nullopt;
  return AnswerOfButton(value & 0x7F, OptionalMessageInfo(id).buttons);
}

// Button 1 is stored as 0x81; the mask keeps the index out of the switch bit. Whether the message
// shows that button is checked only when the answer is read back.
void TOptionalAnswers::Remember(int id, int buttonIndex) {
  SetByte(id, static_cast<std::uint8_t>(kSwitchedOff | (buttonIndex & 0x7F)));
}

// Zero is the byte of a message that is on, and Write leaves such ids out.
void TOptionalAnswers::Enable(int id) { SetByte(id, 0); }

std::uint8_t TOptionalAnswers::Byte(int id) const {
  // The mask keeps every id inside the 128 bytes instead of rejecting it: 128 lands on slot 0 and
  // -1 on slot 127. Callers therefore have to pass a real id.
  return bytes_[static_cast<std::size_t>(id & 0x7F)];
}

void TOptionalAnswers::SetByte(int id, std::uint8_t value) {
  bytes_[static_cast<std::size_t>(id & 0x7F)] = value;
}

void TOptionalAnswers::Read(const TSettingsStorage& store) {
  const auto data = store.ReadBinary("OptMsg");
  // A missing value or half a pair leaves the table as it was. Nothing is cleared before reading,
  // so ids that the value does not name keep their bytes.
  if (!data || data->size() % 2 != 0) return;
  // Going backwards makes the first pair of a repeated id win, because it is applied last: 00 81
  // 00 80 sets message 0 to 0x80 and then to 0x81. The size is even here, so the unsigned counter
  // ends exactly at 0.
  for (std::size_t pair = data->size(); pair >= 2; pair -= 2) {
    const int id = (*data)[pair - 2];
    const std::uint8_t value = (*data)[pair - 1];
    if (!IsOptionalId(id) || !IsValidAnswerByte(id, value)) continue;
    bytes_[static_cast<std::size_t>(id)] = value;
  }
}

void TOptionalAnswers::Write(TSettingsStorage& store) const {
  std::vector<std::uint8_t> pairs;
  // Ids are written in rising order, each once; message 4 answered with No becomes the two bytes
  // 04 81.
  for (int id = 0; id < kOptionalMessageCount; ++id) {
    const std::uint8_t value = bytes_[static_cast<std::size_t>(id)];
    if (value == 0) continue;
    pairs.push_back(static_cast<std::uint8_t>(id));
    pairs.push_back(value);
  }
  if (!pairs.empty()) store.WriteBinary("OptMsg", pairs);
}

// The settings own the table, so an answer remembered in a message box is
// written at exit and the Options dialog's copy replaces it on OK.
TOptionalAnswers& OptionalAnswers() { return GetConfigMan().Options().general.messageAnswers; }

}  // namespace qm
