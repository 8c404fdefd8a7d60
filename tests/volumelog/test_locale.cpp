/*
 * Builds the German and English page locales. Before the first locale is built, the
 * VOLUMELOG_ENSURE_LOCALES command runs once per process, and a failing command counts as a test
 * failure.
 */
#include "tests/volumelog/test_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace ratimo::testing {
namespace {

PageLocale Ensured(const char* name) {
  static std::once_flag generated;
  std::call_once(generated, [] {
    const int status = std::system(VOLUMELOG_ENSURE_LOCALES);
    if (status != 0) ADD_FAILURE() << VOLUMELOG_ENSURE_LOCALES << " failed: " << status;
  });
  return PageLocale(name);
}

}  // namespace

PageLocale German() { return Ensured("de_DE.UTF-8"); }
PageLocale English() { return Ensured("en_US.UTF-8"); }

}  // namespace ratimo::testing
