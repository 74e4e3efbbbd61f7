/*
 * Checks that a fresh program state hides the current one for as long as it lives and that its
 * parts are destroyed in the right order. Settings are changed in an outer state, read as defaults
 * in a nested one and read again once the nested one is gone. The parts used for the order test
 * record their destruction in a list kept outside the program state, so it can be read after the
 * state has ended.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/text/WebAddress.h"
#include "core/pictures/ColorReduction.h"
#include "core/Fonts.h"
#include "core/ProgramState.h"

namespace qm {
namespace {

// A value of the program that a test may change: its default and a way to
// set and read it.
struct TProgramValueCase {
  const char* name;
  // Must differ from the default, or a leaking value could not be told from a fresh one. The font
  // case turns it into a single digit, so it has to stay small.
  int changed;
  int byDefault;
  std::function<void(int)> set;
  std::function<int()> read;
};

TEST(ProgramStateTest, AFreshStateStartsFromDefaultsAndGivesBackTheOneBefore) {
  const std::vector<TProgramValueCase> cases = {
      {"lightening", 3, 7, [](int v) { SetLightenFactor(v); }, [] { return LightenFactor(); }},
      {"link mode", 1, 0, [](int v) { SetLinkMode(v != 0); }, [] { return LinkMode() ? 1 : 0; }},
      {"registered fonts", 1, 0,
       [](int v) { FindOrAddFont(u"Fresh State Font " + std::u16string(1, char16_t(u'0' + v))); },
       [] { return FindRegisteredFont(u"Fresh State Font 1") ? 1 : 0; }},
      {"known domain suffixes", 3, static_cast<int>(kDefaultDomainSuffixes.size()),
       [](int v) { SetKnownDomainSuffixes(std::vector<std::u16string>(v, u"io")); },
       [] { return static_cast<int>(KnownDomainSuffixes().size()); }},
  };
  for (const TProgramValueCase& c : cases) {
    // Keeps the changes of each case away from the next case and from other tests.
    TFreshProgramState outer;
    c.set(c.changed);
    {
      TFreshProgramState inner;
      EXPECT_EQ(c.read(), c.byDefault) << c.name;
      // The nested state gets a change of its own, so the last check also fails if that change
      // reaches the outer state.
      c.set(c.changed + 1);
    }
    EXPECT_EQ(c.read(), c.changed) << c.name;
  }
}

std::vector<std::string>& Destroyed() {
  static std::vector<std::string> names;
  return names;
}

struct TFirstPart {
  ~TFirstPart() { Destroyed().push_back("first"); }
};
struct TSecondPart {
  ~TSecondPart() { Destroyed().push_back("second"); }
};
// Reaches the second part while it is made, as managers reach each other.
struct TOuterPart {
  // The second part is finished before this constructor returns, so it counts as made earlier and
  // must outlive the outer part.
  TOuterPart() { ProgramState().Part<TSecondPart>(); }
  ~TOuterPart() { Destroyed().push_back("outer"); }
};

TEST(ProgramStateTest, PartsGoInTheReverseOrderOfTheirMaking) {
  Destroyed().clear();
  {
    TFreshProgramState fresh;
    ProgramState().Part<TFirstPart>();
    ProgramState().Part<TOuterPart>();
    EXPECT_NE(fresh.State().Find<TSecondPart>(), nullptr);
    // Dropping destroys the part at once, which gives the first "first". Made again below, it is
    // now the newest part, so the state's end destroys it before outer and second.
    fresh.State().Drop<TFirstPart>();
    EXPECT_EQ(fresh.State().Find<TFirstPart>(), nullptr);
    ProgramState().Part<TFirstPart>();
  }
  EXPECT_EQ(Destroyed(), (std::vector<std::string>{"first", "first", "outer", "second"}));
}

}  // namespace
}  // namespace qm
