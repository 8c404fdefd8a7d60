// The catalogue's answers for the batch mode, from a file: one line per question in their
// order, each the answer's number, its label (without '&', in any case) or, for the date
// question, the date as "TT.MM.JJJJ"; an empty line leaves the question open. A line for a
// question that an earlier answer made unnecessary is ignored.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "check/core/catalogue.h"

namespace ratimo::check {

struct CatalogueAnswers {
  std::vector<std::string> lines;
  std::string error;  // a German sentence when the file cannot be used
};

CatalogueAnswers ReadCatalogueAnswers(const std::string& path);
// Checks every line against its question; the error names the line.
std::string CheckCatalogueAnswers(const std::vector<std::string>& lines);
void ApplyCatalogueAnswers(const std::vector<std::string>& lines, Catalogue& catalogue, std::time_t now);

}  // namespace ratimo::check
