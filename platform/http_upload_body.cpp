#include "platform/http_upload_body.h"

#include <QFileInfo>

#include <algorithm>

namespace corvane::platform {

HttpUploadBody::HttpUploadBody() = default;

HttpUploadBody::~HttpUploadBody() = default;

void HttpUploadBody::appendBytes(QByteArray bytes) {
    if (bytes.isEmpty()) return;
    m_length += bytes.size();
    const qint64 size = bytes.size();
    m_pieces.push_back({.bytes = std::move(bytes), .file = nullptr, .size = size});
}

bool HttpUploadBody::appendFile(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return false;
    const qint64 size = file->size();
    m_length += size;
    m_pieces.push_back({.bytes = {}, .file = std::move(file), .size = size});
    return true;
}

void HttpUploadBody::seal() { open(QIODevice::ReadOnly); }

qint64 HttpUploadBody::readData(char* data, qint64 maxSize) {
    qint64 total = 0;
    while (total < maxSize && m_current < m_pieces.size()) {
        Piece& piece = m_pieces[m_current];
        const qint64 wanted = std::min(maxSize - total, piece.size - m_offset);
        qint64 got = 0;
        if (piece.file) {
            got = piece.file->read(data + total, wanted);
            // A file that shrank under us cannot give the length already announced.
            if (got <= 0) return total > 0 ? total : -1;
        } else {
            std::copy_n(piece.bytes.constData() + m_offset, wanted, data + total);
            got = wanted;
        }
        total += got;
        m_offset += got;
        if (m_offset >= piece.size) {
            ++m_current;
            m_offset = 0;
        }
    }
    m_consumed += total;
    if (total == 0 && m_current >= m_pieces.size()) return -1;
    return total;
}

bool isHeaderTextSafe(const QString& text) {
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

namespace {

// Form-data names are quoted; a quote or line break in them would end the header early.
QByteArray quotedFormName(const QString& name) {
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

HttpClientError formFailure(const QString& message, const HttpRequestOptions& request) {
    return HttpClientError({.kind = HttpClientErrorKind::unknown,
                            .message = message,
                            .request = request,
                            .stackTrace = captureStackTrace(2)});
}

}  // namespace

std::unique_ptr<HttpUploadBody> encodeMultipart(const HttpMultipartBody& form, const QByteArray& boundary,
                                                const HttpRequestOptions& request) {
    auto body = std::make_unique<HttpUploadBody>();
    const QByteArray opening = "--" + boundary + "\r\n";
    for (const auto& [name, value] : form.fields) {
        body->appendBytes(opening + "Content-Disposition: form-data; name=" + quotedFormName(name) + "\r\n\r\n" +
                          value.toUtf8() + "\r\n");
    }
    for (const auto& file : form.files) {
        const QString fileName = file.fileName.isEmpty() ? QFileInfo(file.filePath).fileName() : file.fileName;
        const QString contentType =
            file.contentType.isEmpty() ? QStringLiteral("application/octet-stream") : file.contentType;
        if (!isHeaderTextSafe(contentType)) throw formFailure(QStringLiteral("Invalid content type for ") + fileName, request);
        body->appendBytes(opening + "Content-Disposition: form-data; name=" + quotedFormName(file.field) +
                          "; filename=" + quotedFormName(fileName) + "\r\nContent-Type: " + contentType.toUtf8() +
                          "\r\n\r\n");
        if (file.filePath.isEmpty()) {
            body->appendBytes(file.bytes);
        } else if (!body->appendFile(file.filePath)) {
            throw formFailure(QStringLiteral("Cannot read the file to upload: ") + fileName, request);
        }
        body->appendBytes("\r\n");
    }
    body->appendBytes("--" + boundary + "--\r\n");
    return body;
}

}  // namespace corvane::platform
