// Answers of message-box buttons by index.
#include "core/MessageButtons.h"

namespace qm {

// Looks the button up in the table and checks it against the shown set: with Yes and No shown,
// index 1 gives No, index 3 (Cancel) none.
std::optional<TMsgResult> AnswerOfButton(int index, std::uint32_t buttons) {
  if (index < 0 || index >= kMessageButtonCount) return std::nullopt;
  const TMessageButtonInfo& button = kMessageButtons[static_cast<std::size_t>(index)];
  if ((buttons & button.bit) == 0 || button.result == 0) return std::nullopt;
  return static_cast<TMsgResult>(button.result);
}

}  // namespace qm
