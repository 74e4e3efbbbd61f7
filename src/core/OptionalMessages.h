// The optional messages: questions and notices the user can switch off,
// each with its buttons and text, and the table of remembered answers that
// the settings file keeps under "OptMsg". Callers never test the switch:
// the message box does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/UserInterface.h"
#include "resources/UiTexts.h"

namespace qm {

class TSettingsStorage;

inline constexpr int kOptionalMessageCount = 49;  // ids 0..48

struct TOptionalMessageInfo {
  std::uint32_t buttons;
  TUiText text;  // what the Optional Messages dialog lists; callers pass their own text
};

// The message of an id; an id outside 0..48 is our bug (EInternalError).
const TOptionalMessageInfo& OptionalMessageInfo(int id);

// One byte per id: bit 7 set means switched off, with bits 0..6 the index
// of the button (kMessageButtons) that answers in the user's place.
class TOptionalAnswers {
 public:
  static constexpr std::uint8_t kSwitchedOff = 0x80;

  // The answer given without asking; none while the message is on. A byte
  // whose button is not one of the message's buttons leaves it on: it can
  // only come from a damaged or foreign settings file.
  std::optional<TMsgResult> Remembered(int id) const;
  bool Enabled(int id) const { return !Remembered(id).has_value(); }
  // Switches the message off with the button at the index as its answer.
  void Remember(int id, int buttonIndex);
  void Enable(int id);
  std::uint8_t Byte(int id) const;
  void SetByte(int id, std::uint8_t value);
  void Clear() { bytes_.fill(0); }

  // "OptMsg" of the open section: byte pairs (id, answer byte) in hex, read
  // from the end; a value of odd length is ignored, ids above 48 and bytes
  // that name no button of their message are skipped.
  void Read(const TSettingsStorage& store);
  // Writes the pairs of the ids whose byte is not 0; nothing when none is.
  void Write(TSettingsStorage& store) const;

  friend bool operator==(const TOptionalAnswers&, const TOptionalAnswers&) = default;

 private:
  std::array<std::uint8_t, 128> bytes_{};
};

// The program's table of answers.
TOptionalAnswers& OptionalAnswers();

}  // namespace qm
