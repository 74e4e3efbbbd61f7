// Libraries opened on first use: a missing library or function is told by
// name, never a crash at the first call.
#include "platform/base/SharedLibrary.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace qm::platform {
namespace {

#define ZLIB_FUNCTIONS(F) F(zlibVersion) F(crc32)
QM_LIBRARY_API(TZlib, Zlib, "libz.so.1", ZLIB_FUNCTIONS)

bool BindZlibVersion(TSharedLibrary& library, TZlib& api) {
  return library.Bind(api.zlibVersion, "zlibVersion");
}

TEST(SharedLibraryTest, BindsTheFunctionsOfAnInstalledLibraryAndCallsThem) {
  const TLibraryApi<TZlib>& zlib = Zlib();
  ASSERT_TRUE(zlib) << zlib.Error();
  EXPECT_STREQ(zlib->zlibVersion(), ZLIB_VERSION);
  const Bytef text[] = {'a', 'b', 'c'};
  EXPECT_EQ(zlib->crc32(0, text, 3), 0x352441c2u);
}

TEST(SharedLibraryTest, TellsAMissingLibraryOrFunctionByName) {
  struct TCase {
    const char* soname;
    const char* function;
    const char* said;  // what the error must name
  } const cases[] = {
      {"libquilmere-no-such-library.so.9", "zlibVersion", "libquilmere-no-such-library.so.9"},
      {"libz.so.1", "quilmere_no_such_function", "quilmere_no_such_function"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.soname);
    TSharedLibrary library(c.soname);
    void (*function)() = nullptr;
    EXPECT_FALSE(library.Bind(function, c.function));
    EXPECT_EQ(function, nullptr);
    EXPECT_NE(library.Error().find(c.said), std::string::npos) << library.Error();
  }
  // A wrapper over a missing library, or whose setting up fails, is
  // unusable, not half bound.
  const TLibraryApi<TZlib> missing("libquilmere-no-such-library.so.9", BindZlibVersion);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.operator->(), nullptr);
  const TLibraryApi<TZlib> refused("libz.so.1", BindZlibVersion,
                                   [](const TZlib&) { return false; });
  EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace qm::platform
