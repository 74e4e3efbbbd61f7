// Shared by the window tests that type or run commands: a document shown in
// its own window, active and focused, and the one document the scripted
// command context knows; the text a paragraph holds after the test acted.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "support/ScriptedCommandContext.h"
#include "ui/windows/DocumentWindow.h"

namespace qm::uitest {

// The paragraph's characters without its end mark.
inline std::u16string ParText(const TDoc& doc, std::int32_t paragraph) {
  const TPar& par = doc.Par(paragraph);
  std::u16string text;
  for (std::int32_t i = 0; i + 1 < par.length; ++i) text.push_back(par.CharAt(i));
  return text;
}

// Fills a new document with one paragraph per text, each in 12-point type,
// and makes it ready to show.
inline void FillParagraphs(TDoc& doc, const std::vector<std::u16string>& paragraphs) {
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    TPar& par = i == 0 ? doc.Par(0) : doc.AppendPar();
    par.AppendTag(kCharSize, 24);
    par.AppendText(paragraphs[i]);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
  }
  doc.InitNewDocument();
}

// A new document for editing whose paragraphs hold the texts in 12-point type.
inline std::unique_ptr<TDoc> NewDocumentOfParagraphs(const std::vector<std::u16string>& texts) {
  auto doc = std::make_unique<TDoc>(true);
  FillParagraphs(*doc, texts);
  return doc;
}

// The document's window at that size, shown, active and holding the focus.
inline TDocForm* ShowFocusedDocForm(TDoc& doc, int width, int height) {
  TDocForm* form = DocFormOf(doc);
  form->resize(width, height);
  ShowDocumentWindow(doc);
  form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form));
  form->setFocus();
  return form;
}

inline TDocForm* ShowAsActiveDocument(TDoc& doc, testing::TScriptedCommandContextScope& context,
                                      int width, int height) {
  TDocForm* form = ShowFocusedDocForm(doc, width, height);
  context->active = &doc;
  context->documents = {&doc};
  return form;
}

// A square floating shape an inch wide anchored at the start of the first
// paragraph, the document laid out again.
inline TShape& AddShape(TDoc& doc, std::array<std::int32_t, 4> floatRect = {720, 0, 2160, 1440}) {
  doc.Shapes.push_back(std::make_unique<TShape>());
  TShape& shape = *doc.Shapes.back();
  shape.props.wrapType = kWrapSquare;
  shape.props.floatRect = floatRect;
  doc.Fields.push_back(NewFieldOfKind(kFieldShapeAnchor));
  TField* anchor = doc.Fields.back().get();
  anchor->shape = &shape;
  shape.anchor = anchor;
  TPar& par = doc.Par(0);
  const std::size_t at = par.CharStreamOffset(0);
  InsertFormatChange(par.content, at, kTagFieldEnd, anchor->Ref());
  InsertFormatChange(par.content, at, kTagFieldStart, anchor->Ref());
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  DiscardLayout(doc);
  Paginate(doc, 0, 0x7FFFFFFF);
  UpdateViewLayout(doc);
  return shape;
}

}  // namespace qm::uitest
