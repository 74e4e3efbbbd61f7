// An optional service tells its caller whether it ran and what it answered,
// and it cannot be tested and called in one expression.
#include "core/OptionalService.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace qm {
namespace {

static_assert(!std::is_convertible_v<TOptionalService<bool()>, bool>);
static_assert(!std::is_constructible_v<bool, TOptionalService<void()>>);

TEST(OptionalServiceTest, AbsentServiceLeavesTheFallbackToTheCaller) {
  const TOptionalService<std::u16string(const std::u16string&)> answering;
  const TOptionalService<void(int)> silent = nullptr;
  EXPECT_FALSE(answering.Present());
  EXPECT_EQ(answering.Call(u"x").value_or(u"fallback"), u"fallback");
  EXPECT_FALSE(silent.Call(1));
}

TEST(OptionalServiceTest, PresentServiceRunsWithItsArguments) {
  int seen = 0;
  const TOptionalService<void(int)> silent = [&](int value) { seen = value; };
  EXPECT_TRUE(silent.Call(7));
  EXPECT_EQ(seen, 7);

  const TOptionalService<std::u16string(const std::u16string&)> answering =
      [](const std::u16string& text) { return text + u"!"; };
  EXPECT_EQ(answering.Call(u"x"), std::u16string(u"x!"));
  // An answer that equals the fallback is still an answer.
  const TOptionalService<bool()> off = [] { return false; };
  EXPECT_EQ(off.Call(), std::optional<bool>(false));
}

TEST(OptionalServiceTest, MoveOnlyArgumentIsPassedThrough) {
  int received = 0;
  const TOptionalService<void(std::unique_ptr<int>)> take =
      [&](std::unique_ptr<int> value) { received = *value; };
  EXPECT_TRUE(take.Call(std::make_unique<int>(5)));
  EXPECT_EQ(received, 5);
}

}  // namespace
}  // namespace qm
