/*
 * Downloads a URL into a file by running a local event loop until the reply finishes, writing each
 * chunk as it arrives and reporting the running byte count to the caller. The first chunk checks
 * the HTTP status before the file is opened, so a non-200 reply never truncates an existing file.
 * The result is ok only when no write failed, the status passed, the reply had no error and at
 * least one byte arrived.
 */
#include "check/app/update_fetcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QNetworkReply>

#include "check/app/desktop.h"

namespace ratimo::check {

// The proxy setting is static and applies to every network access manager in the process.
QtUpdateFetcher::QtUpdateFetcher() { QNetworkProxyFactory::setUseSystemConfiguration(true); }

UpdateFetchResult QtUpdateFetcher::Fetch(const std::string& url, const std::filesystem::path& path,
                                         const std::function<void(std::uint64_t received)>& progress) {
  UpdateFetchResult result;
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  request.setHeader(QNetworkRequest::UserAgentHeader, kAppTitle);
  QFile file(QString::fromStdString(path.string()));
  std::uint64_t received = 0;
  bool statusRead = false, writeFailed = false;
  QNetworkReply* reply = network_.get(request);
  QEventLoop loop;
  // Runs on each readyRead and once more after the loop, so the status check and file opening
  // happen exactly once.
  const auto take = [&] {
    if (!statusRead) {
      statusRead = true;
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      // Another status than 200 is a failure without a reason of its own.
      if (status.isValid() && status.toInt() != 200) return reply->abort();
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.error = file.errorString().toStdString();
        writeFailed = true;
        return reply->abort();
      }
    }
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty()) return;
    if (file.write(bytes) != bytes.size()) {
      result.error = file.errorString().toStdString();
      writeFailed = true;
      return reply->abort();
    }
    received += static_cast<std::uint64_t>(bytes.size());
    progress(received);
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  if (reply->error() == QNetworkReply::NoError) take();  // what came with the end
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A reply without a status attribute, such as one that failed before headers, is not rejected
  // here; its error is caught by the reply check.
  const bool statusOk = !status.isValid() || status.toInt() == 200;
  // Only a transfer failure that nothing else explains gets the reply's text: an abort after a bad
  // status or a failed write keeps its own outcome.
  if (!writeFailed && statusOk && reply->error() != QNetworkReply::NoError && result.error.empty())
    result.error = reply->errorString().left(511).toStdString();
  // Flushed even after an error, so the flush's own error replaces an earlier message.
  if (file.isOpen() && !file.flush()) {
    result.error = file.errorString().toStdString();
    writeFailed = true;
  }
  file.close();
  // Requiring received > 0 makes an empty 200 body a failure with no message.
  result.ok = !writeFailed && statusOk && reply->error() == QNetworkReply::NoError && received > 0;
  reply->deleteLater();
  return result;
}

}  // namespace ratimo::check
