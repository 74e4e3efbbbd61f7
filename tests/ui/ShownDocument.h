// Shared by the window tests that type or run commands: a document shown in
// its own window, active and focused, and the one document the scripted
// command context knows.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

#include "document/Document.h"
#include "support/ScriptedCommandContext.h"
#include "ui/DocumentWindow.h"

namespace qm::uitest {

inline TDocForm* ShowAsActiveDocument(TDoc& doc, testing::TScriptedCommandContextScope& context,
                                      int width, int height) {
  TDocForm* form = DocFormOf(doc);
  form->resize(width, height);
  ShowDocumentWindow(doc);
  form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form));
  form->setFocus();
  context->active = &doc;
  context->documents = {&doc};
  return form;
}

}  // namespace qm::uitest
