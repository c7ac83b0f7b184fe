// talven-explain --summary, --errors-only and --warnings.
#include <gtest/gtest.h>

namespace talven {
namespace {}  // namespace
}  // namespace talven
