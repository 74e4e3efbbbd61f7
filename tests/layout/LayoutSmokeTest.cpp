/*
 * Creates a default document and checks that it has one paragraph.
 */
#include <gtest/gtest.h>

#include "document/Document.h"

namespace qm {
namespace {

TEST(LayoutLibrary, Links) {
  TDoc doc;
  EXPECT_EQ(doc.ParCount(), 1);
}

}  // namespace
}  // namespace qm
