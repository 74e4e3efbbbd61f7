// The eleven buttons a message box can show, by index: the bit of a button
// set, the caption and the answer each gives. The index is also what an
// optional message remembers as its answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/UserInterface.h"
#include "resources/UiTexts.h"

namespace qm {

struct TMessageButtonInfo {
  std::uint32_t bit;
  TUiText caption;
  int result;  // a TMsgResult; 0 for Help, which closes nothing
};

inline constexpr int kMessageButtonCount = 11;
inline constexpr int kCancelButtonIndex = 3;

inline constexpr std::array<TMessageButtonInfo, kMessageButtonCount> kMessageButtons = {{
    {kBtnYes, kTxtBtnYes, kResultYes},
    {kBtnNo, kTxtBtnNo, kResultNo},
    {kBtnOK, kTxtBtnOK, kResultOK},
    {kBtnCancel, kTxtBtnCancel, kResultCancel},
    {kBtnAbort, kTxtBtnAbort, kResultAbort},
    {kBtnRetry, kTxtBtnRetry, kResultRetry},
    {kBtnIgnore, kTxtBtnIgnore, kResultIgnore},
    {kBtnAll, kTxtBtnAll, kResultAll},
    {kBtnNoToAll, kTxtBtnNoToAll, kResultNoToAll},
    {kBtnYesToAll, kTxtBtnYesToAll, kResultYesToAll},
    {kBtnHelp, kTxtBtnHelp, 0},
}};

// The answer of the button at the index when the set shows it; none for an
// index outside the table or a button the set lacks, and for Help.
std::optional<TMsgResult> AnswerOfButton(int index, std::uint32_t buttons);

}  // namespace qm
