/*
 * Start fetches the address, rejecting a second call while a reply is in progress, and collects
 * the body piece by piece into a buffer shared by both handlers, aborting when it would grow past
 * kUpdateBodyLimit. When the reply finishes, the first of these decides the result: body too
 * large, an HTTP status other than 200, a network error, an empty body, or failure to store the
 * file; otherwise the body is returned. `reply_` is cleared before `done` runs, so `done` may
 * start the next download.
 */
#include "ui/update_download.h"

#include <QNetworkRequest>
#include <cstring>

#include "platform/atomic_file.h"
#include "ui/core/update_check.h"

namespace ratimo::ui {

UpdateDownload::UpdateDownload(QObject* parent) : QObject(parent) {}

bool UpdateDownload::Start(const std::string& address, const std::filesystem::path& target,
                           std::function<void(const UpdateDownloadResult&)> done) {
  if (reply_) return false;
  QNetworkRequest request(QUrl(QString::fromStdString(address)));
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Orvel Ratimo"));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = network_.get(request);
  auto body = std::make_shared<std::string>();
  auto tooBig = std::make_shared<bool>(false);
  // Whatever pieces the body comes in, all of it is kept, up to what a description can be.
  connect(reply_, &QNetworkReply::readyRead, this, [reply = reply_.data(), body, tooBig] {
    const QByteArray piece = reply->readAll();
    // For example, with 10 bytes left below the limit a piece of 20 sets the flag and aborts;
    // abort then finishes the reply, where the flag is checked first.
    if (body->size() + piece.size() > kUpdateBodyLimit) {
      *tooBig = true;
      reply->abort();
      return;
    }
    body->append(piece.constData(), piece.size());
  });
  connect(reply_, &QNetworkReply::finished, this, [this, address, target, body, tooBig, done = std::move(done)] {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Deleted later because this handler still runs inside the reply's own signal.
    reply->deleteLater();
    UpdateDownloadResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*tooBig) {
      result.error = "URL '" + address + "'\nDie Antwort ist zu groß für Update-Informationen.";
    } else if (status.isValid() && status.toInt() != 200) {
      result.error = HttpFailureText(address, status.toInt(),
                                     reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString());
    } else if (reply->error() != QNetworkReply::NoError) {
      result.error = "URL '" + address + "'\n" + reply->errorString().toStdString();
    } else if (body->empty()) {
      result.error = "URL '" + address + "'\nDie Antwort enthält keine Daten.";
    } else if (const int saved = [&] {
                 // The user's own folder: nobody else may put a description there for the wizard.
                 std::error_code error;
                 // The folder is created, then restricted to its owner with owner_all replacing
                 // all other permission bits; any error skips the write.
                 std::filesystem::create_directories(target.parent_path(), error);
                 if (!error)
                   std::filesystem::permissions(target.parent_path(), std::filesystem::perms::owner_all,
                                                std::filesystem::perm_options::replace, error);
                 // Zero means saved; a nonzero value is reported through strerror.
                 return error ? error.value() : ReplaceFile(target, *body, Durability::kDurable);
               }()) {
      result.error = target.string() + ": " + std::strerror(saved);
    } else {
      result.ok = true;
      result.body = std::move(*body);
    }
    done(result);
  });
  return true;
}

}  // namespace ratimo::ui
