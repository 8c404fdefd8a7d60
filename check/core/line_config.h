// The line's configured rates as the operator's function server states them: a short text whose
// lines "DS <downstream>", "US <upstream>" and "FP <True|False>" carry them (later lines win,
// other lines and anything past 255 characters are ignored).
#pragma once
#include <string_view>

#include "service/line_config/line_config_store.h"

namespace ratimo::check {

LineConfig ParseLineConfig(std::string_view document);

}  // namespace ratimo::check
