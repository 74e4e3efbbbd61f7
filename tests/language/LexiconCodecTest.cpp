// Placeholder while the library comes up.
#include <gtest/gtest.h>
