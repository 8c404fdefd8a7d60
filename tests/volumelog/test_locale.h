// Page locales for tests, pinned by name so results do not depend on the machine's
// settings. The locales are generated on first use when the system lacks them.
#pragma once
#include "engine/volumelog/page_locale.h"

namespace ratimo::testing {

PageLocale German();
PageLocale English();

}  // namespace ratimo::testing
