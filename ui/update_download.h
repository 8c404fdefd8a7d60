// One download of the update description at a time: the whole body read (however it arrives),
// an HTTP status other than 200 or an empty body a failure with its text, the body then
// written into the user's own cache folder and renamed into place for the wizard's "/u" run.
#pragma once
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <string>

namespace ratimo::ui {

struct UpdateDownloadResult {
  bool ok = false;
  std::string body;   // when ok
  std::string error;  // German, when not ok
};

class UpdateDownload final : public QObject {
 public:
  explicit UpdateDownload(QObject* parent = nullptr);
  // False when a download is running already.
  bool Start(const std::string& address, const std::filesystem::path& target,
             std::function<void(const UpdateDownloadResult&)> done);
  bool running() const { return reply_ != nullptr; }

 private:
  QNetworkAccessManager network_;
  QPointer<QNetworkReply> reply_;
};

}  // namespace ratimo::ui
