// The update program's download over QtNetwork with the system's proxy settings: the body is
// written as it arrives, to its end, and the file is closed before the result is given.
#pragma once
#include <QNetworkAccessManager>

#include "check/core/update_only_run.h"

namespace ratimo::check {

class QtUpdateFetcher final : public IUpdateFetcher {
 public:
  QtUpdateFetcher();
  UpdateFetchResult Fetch(const std::string& url, const std::filesystem::path& file,
                          const std::function<void(std::uint64_t received)>& progress) override;

 private:
  QNetworkAccessManager network_;
};

}  // namespace ratimo::check
