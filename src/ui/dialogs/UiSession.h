// What the windows and dialogs remember for the run of the program: the
// file dialogs' folders and size, the passwords the user asked to remember
// (enciphered), the time of the last input and of the last pass over the
// safe copies. A part of the program state, so that a test can start from
// a fresh one.
#pragma once

#include <chrono>

#include "core/Encrypt.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/windows/MainWindowRules.h"

namespace qm {

struct TRememberedPassword {
  bool active = false;
  TSecretBytes password;  // enciphered
};

struct TUiSession {
  TFileDialogMemory fileDialogs;
  TRememberedPassword openingPassword;
  TRememberedPassword savingPassword;
  TTicks lastActivity = 0;
  std::chrono::steady_clock::time_point lastSafeCopyPass = std::chrono::steady_clock::now();
};

TUiSession& UiSession();
// Replaces the session by a new one: nothing remembered, the safe copies
// last passed over now.
void StartFreshUiSession();

}  // namespace qm
