#pragma once

#include "platform/http_types.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <memory>
#include <vector>

namespace corvane::platform {

// A request body that can be read only once, front to back.
//
// Qt sends a request again by itself when its connection closes before the answer, whatever
// the method, but only if it can rewind the body. This body cannot be rewound (reset() fails,
// and the request tells Qt not to buffer it), so each send of ours goes on the wire once, and
// a connection that closes early fails the reply with ContentReSendError instead. Requests
// without a body get an empty one for the same reason.
class HttpUploadBody : public QIODevice {
public:
    HttpUploadBody();
    ~HttpUploadBody() override;

    void appendBytes(QByteArray bytes);
    // Sends the file's bytes as it is now long; false when it cannot be opened.
    bool appendFile(const QString& path);

    // Opens the body for Qt to read; nothing can be appended after.
    void seal();
    qint64 length() const { return m_length; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_length - m_consumed + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Piece {
        QByteArray bytes;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
    };
    std::vector<Piece> m_pieces;
    std::size_t m_current = 0;  // the piece being read
    qint64 m_offset = 0;        // read of the current piece
    qint64 m_length = 0;
    qint64 m_consumed = 0;
};

// Whether a header name or value is free of line breaks and NULs, which would end it early.
bool isHeaderTextSafe(const QString& text);

// The multipart/form-data encoding of a form between the given boundary lines. Throws kind
// unknown (naming the request) for a file that cannot be read or an unsafe content type.
std::unique_ptr<HttpUploadBody> encodeMultipart(const HttpMultipartBody& form, const QByteArray& boundary,
                                                const HttpRequestOptions& request);

}  // namespace corvane::platform
